#pragma once

#include <string>

#include "components/VoFile/api/ivo_net_file.h"
#include "components/VoFile/vofile_type_library.h"
#include "platform/com/error_info.h"
#include "platform/com/text_property.h"
#include "platform/status.h"

namespace kestrum {

// The class behind voNetFile: a network share mounted through gvfs and a
// local name that is a link to the mounted share. Failures carry their
// reasons as error information, which ISupportErrorInfo announces.
class CvoNetFile : public DispatchImpl<IvoNetFile, kIvoNetFileTypeInfo>, public ISupportErrorInfo {
 public:
  void* FindInterface(const IID& iid);

  HRESULT MapDrive(BSTR strLocalName, BSTR strRemoteName) override;
  HRESULT get_Username(BSTR* value) override { return username_.Get(value); }
  HRESULT put_Username(BSTR value) override { return username_.Put(value); }
  HRESULT get_Password(BSTR* value) override { return password_.Get(value); }
  HRESULT put_Password(BSTR value) override { return password_.Put(value); }
  HRESULT UnmapDrive(BSTR strLocalName, int32_t bForce) override;

  HRESULT InterfaceSupportsErrorInfo(const IID& iid) override;

 private:
  Status Map(const std::string& local, const std::string& remote);
  Status Unmap(const std::string& local, bool force);

  TextProperty username_;
  TextProperty password_;
};

}  // namespace kestrum
