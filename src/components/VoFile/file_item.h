#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace kestrum {

// What lies at a path, found without following a link there.
enum class ItemKind { kMissing, kFile, kFolder, kLink, kOther };

// The kind of item at `path` and its status; errno in *err when it cannot
// be looked at (kMissing with *err ENOENT when nothing is there).
ItemKind LookAt(const std::string& path, struct stat* status, int* err);

// `folder` + "/" + `name`, without doubling a separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// The last part of `path`, trailing separators ignored ("b" for "/a/b/").
std::string LastPart(std::string_view path);

// "Cannot <verb> <path>: <errno text>".
std::string FailureText(std::string_view verb, std::string_view path, int err);

}  // namespace kestrum
