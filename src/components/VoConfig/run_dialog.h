#pragma once

#include <functional>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace kestrum {

// Runs a class's settings dialog (`show`, answering whether it ended with
// OK) on the UI thread, for Configure: S_OK for OK; S_FALSE for Cancel or
// when no dialog can be shown here (no toolkit application, or the calling
// job was asked to stop); E_FAIL with error information naming `source`
// and the cause when the dialog throws.
HRESULT RunDialog(const IID& iid, std::u16string_view source, const std::function<bool()>& show);

}  // namespace kestrum
