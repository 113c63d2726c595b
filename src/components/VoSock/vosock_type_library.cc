#include "components/VoSock/vosock_type_library.h"

#include "components/VoSock/api/ivo_ftp_client.h"

namespace kestrum {

const TypeLibrary kVoSockTypeLibrary{LIBID_VOSOCKLib, "VoSock", 1, 0};

namespace {

using I = IvoFTPClient;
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

}  // namespace

const TypeInfo kIvoFTPClientTypeInfo{"IvoFTPClient", &IID_IvoFTPClient, &kVoSockTypeLibrary,
                                     kFtpClientMembers};

}  // namespace kestrum
