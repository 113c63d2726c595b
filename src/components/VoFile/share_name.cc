/*
 * Brings the accepted spellings of a share to one smb URI: separators and scheme are unified
 * first, then GLib parses the text and the parsed parts decide whether it is accepted.
 */
#include "components/VoFile/share_name.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>

namespace kestrum {

// Looks at the prefix only, so a local path written with two leading slashes, such as //tmp/x,
// counts as a share name too.
bool LooksLikeShareName(std::string_view name) {
  return name.starts_with("smb://") || name.starts_with("//") || name.starts_with("\\\\");
}

Result<std::string> ShareUri(std::string_view name) {
  std::string text(name);
  if (text.starts_with("\\\\")) std::replace(text.begin(), text.end(), '\\', '/');
  if (text.starts_with("//")) text = "smb:" + text;
  // A name with "@" may carry a password: it is not repeated in errors.
  const std::string shown =
      name.find('@') == std::string_view::npos ? "\"" + std::string(name) + "\"" : "given";
  if (!text.starts_with("smb://"))
    return Status::Error("The share name " + shown +
                             " is not of the form smb://server/share or //server/share",
                         EINVAL);
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    std::string why = error->message;
    g_error_free(error);
    return Status::Error("The share name is not a valid smb URI: " + why, EINVAL);
  }
  // These strings belong to `uri`, so every check on them is made before the unref.
  const char* host = g_uri_get_host(uri);
  const char* path = g_uri_get_path(uri);
  bool has_login = g_uri_get_userinfo(uri) != nullptr;
  // The path "/docs" passes; an empty path, "/" and "//docs" name no share.
  bool has_share = path && path[0] == '/' && path[1] != '\0' && path[1] != '/';
  bool has_host = host && *host;
  bool has_extras = g_uri_get_query(uri) || g_uri_get_fragment(uri);
  g_uri_unref(uri);
  if (has_login)
    return Status::Error("The share name must not carry a user name or password; set Username "
                         "and Password instead",
                         EINVAL);
  if (!has_host || !has_share || has_extras)
    return Status::Error("The share name " + shown + " names no server and share", EINVAL);
  return text;
}

}  // namespace kestrum
