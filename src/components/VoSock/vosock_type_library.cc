/*
 * Describes three interfaces to late-bound callers, who reach a method by number or name instead
 * of through the vtable. Each interface has a table that pairs an id and a name with the interface
 * method behind it, and a TypeInfo that joins this table to the interface's name, IID and the
 * common type library. Most entries come from the DispMethod and DispProperty templates; the
 * cache's Write and Read go through CacheBufferCall, which checks the raw arguments before it
 * calls the method.
 */
#include "components/VoSock/vosock_type_library.h"

#include "components/VoSock/api/ivo_cache.h"
#include "components/VoSock/api/ivo_ftp_client.h"
#include "components/VoSock/api/ivo_ftp_shell_file.h"
#include "platform/com/error_info.h"

namespace kestrum {

// The header's extern declaration gives this const object external linkage; without that include
// it would be private to this source file and other users would fail to link.
const TypeLibrary kVoSockTypeLibrary{LIBID_VOSOCKLib, "VoSock", 1, 0};

namespace {

using I = IvoFTPClient;
// The ids are part of the contract with callers, who may hold a number instead of looking up the
// name. They therefore stay fixed, including the gaps at 16, 18 and 19.
const DispatchMember kFtpClientMembers[] = {
    DispProperty<&I::get_Username, &I::put_Username>(1, "Username"),
    DispProperty<&I::get_Password, &I::put_Password>(2, "Password"),
    DispProperty<&I::get_Address, &I::put_Address>(3, "Address"),
    DispMethod<&I::Connect>(4, "Connect"),
    DispProperty<&I::get_Port, &I::put_Port>(5, "Port"),
    DispMethod<&I::Disconnect>(6, "Disconnect"),
    DispMethod<&I::ChangeDir>(7, "ChangeDir"),
    DispMethod<&I::CreateDir>(8, "CreateDir"),
    DispMethod<&I::ChangeDirUp>(9, "ChangeDirUp"),
    DispMethod<&I::KeepLive>(10, "KeepLive"),
    DispMethod<&I::DeleteFile>(11, "DeleteFile"),
    DispMethod<&I::DeleteDir>(12, "DeleteDir"),
    DispMethod<&I::RenameFile>(13, "RenameFile"),
    DispProperty<&I::get_DataPort, &I::put_DataPort>(14, "DataPort"),
    DispMethod<&I::SetPassive>(15, "SetPassive"),
    DispMethod<&I::SetType>(17, "SetType"),
    DispMethod<&I::WriteFile>(20, "WriteFile"),
    DispMethod<&I::ReadFile>(21, "ReadFile"),
    DispMethod<&I::ReadCurrDir>(22, "ReadCurrDir"),
    DispMethod<&I::GetFileCount>(23, "GetFileCount"),
    DispMethod<&I::GetFileName>(24, "GetFileName"),
    DispMethod<&I::GetFileSize>(25, "GetFileSize"),
    DispMethod<&I::IsConnected>(26, "IsConnected"),
    DispProperty<&I::get_FileList, &I::put_FileList>(27, "FileList"),
    DispProperty<&I::get_MaxFileSize, &I::put_MaxFileSize>(28, "MaxFileSize"),
};

// Write and Read called late-bound: the buffer arrives as one byte by
// reference, so a size above one would let the method run past it.
template <HRESULT (IvoCache::*M)(uint8_t*, int32_t*)>
HRESULT CacheBufferCall(void* self, const DISPPARAMS& p, VARIANT*, uint32_t* arg_err,
                        HRESULT* call_result) {
  // Named arguments are refused first, because the code below finds the buffer and the size by
  // position alone.
  if (p.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (p.cArgs != 2) return DISP_E_BADPARAMCOUNT;
  // Arguments arrive last first.
  const VARIANT& data = p.rgvarg[1];
  // For a call Write(data, size), rgvarg[0] is the size and rgvarg[1] the data.
  const VARIANT& size = p.rgvarg[0];
  // The type must match exactly: a byte passed by value, or a reference to another VARIANT, is
  // refused and not converted. A null reference gets the same answer.
  if (data.vt != (VT_UI1 | VT_BYREF) || !data.pbVal) {
    // The reported index is the position in rgvarg, not in the method's parameter list, so the
    // first parameter is 1. The caller may pass no place for it.
    if (arg_err) *arg_err = 1;
    return DISP_E_TYPEMISMATCH;
  }
  if (size.vt != (VT_I4 | VT_BYREF) || !size.plVal) {
    if (arg_err) *arg_err = 0;
    return DISP_E_TYPEMISMATCH;
  }
  // A size of 2 already ends here, before the method sees the pointer.
  if (*size.plVal > 1) {
    *call_result = ReportError(IID_IvoCache, u"VoSock.voCache.1",
                               "The size " + std::to_string(*size.plVal) +
                                   " is larger than the one-byte buffer passed",
                               E_INVALIDARG);
    // S_OK only says that the call was dispatched. The failure itself travels in call_result, as
    // the method's own HRESULT does below.
    return S_OK;
  }
  *call_result = (static_cast<IvoCache*>(self)->*M)(data.pbVal, size.plVal);
  return S_OK;
}

using C = IvoCache;
// Write and Read are spelled out because they need CacheBufferCall. The method is a template
// argument, so each instantiation is a plain function that fits the table without any captured
// state.
const DispatchMember kCacheMembers[] = {
    DispProperty<&C::get_Type, &C::put_Type>(1, "Type"),
    DispMethod<&C::Open>(2, "Open"),
    DispMethod<&C::Close>(3, "Close"),
    DispProperty<&C::get_CacheName, &C::put_CacheName>(4, "CacheName"),
    {5, "Write", MemberKind::kMethod, &CacheBufferCall<&C::Write>},
    DispMethod<&C::Commit>(6, "Commit"),
    DispMethod<&C::RollBack>(7, "RollBack"),
    {8, "Read", MemberKind::kMethod, &CacheBufferCall<&C::Read>},
    DispMethod<&C::GetEOF>(9, "GetEOF"),
};

using F = IvoFTPShellFile;
const DispatchMember kFtpShellFileMembers[] = {
    DispProperty<&F::get_CreateDestDirectories, &F::put_CreateDestDirectories>(
        1, "CreateDestDirectories"),
    DispProperty<&F::get_FilesOnly, &F::put_FilesOnly>(2, "FilesOnly"),
    DispProperty<&F::get_Function, &F::put_Function>(3, "Function"),
    DispProperty<&F::get_ShowDialog, &F::put_ShowDialog>(4, "ShowDialog"),
    DispProperty<&F::get_From, &F::put_From>(5, "From"),
    DispProperty<&F::get_To, &F::put_To>(6, "To"),
    DispMethod<&F::Configure>(7, "Configure"),
    DispMethod<&F::Execute>(8, "Execute"),
    DispProperty<&F::get_Server, &F::put_Server>(9, "Server"),
    DispProperty<&F::get_Username, &F::put_Username>(10, "Username"),
    DispProperty<&F::get_Password, &F::put_Password>(11, "Password"),
};

}  // namespace

// The TypeInfo objects take the addresses of the IID and the library, and all three point to the
// same library object.
const TypeInfo kIvoFTPClientTypeInfo{"IvoFTPClient", &IID_IvoFTPClient, &kVoSockTypeLibrary,
                                     kFtpClientMembers};
const TypeInfo kIvoCacheTypeInfo{"IvoCache", &IID_IvoCache, &kVoSockTypeLibrary, kCacheMembers};
const TypeInfo kIvoFTPShellFileTypeInfo{"IvoFTPShellFile", &IID_IvoFTPShellFile,
                                        &kVoSockTypeLibrary, kFtpShellFileMembers};

}  // namespace kestrum
