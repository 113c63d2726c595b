/*
 * Holds the settings of an FTP file operation as plain properties, which a script can set one by
 * one or a user can edit together through Configure. Both ways end in the same fields, so the
 * getters show whichever change came last. Text goes through TextProperty, while numbers are
 * stored directly and read through the shared Get helper.
 */
#pragma once

#include <cstdint>

#include "components/VoSock/api/ivo_ftp_shell_file.h"
#include "components/VoSock/vosock_type_library.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voFTPShellFile: settings only; Execute carries out nothing.
class CvoFTPShellFile : public DispatchImpl<IvoFTPShellFile, kIvoFTPShellFileTypeInfo> {
 public:
  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT get_CreateDestDirectories(int32_t* value) override {
    return Get(create_dest_directories_, value);
  }
  HRESULT put_CreateDestDirectories(int32_t value) override {
    // Stored as given, not reduced to 0 or 1, so the getter returns the same number; the other
    // numeric setters do likewise.
    create_dest_directories_ = value;
    return S_OK;
  }
  HRESULT get_FilesOnly(int32_t* value) override { return Get(files_only_, value); }
  HRESULT put_FilesOnly(int32_t value) override {
    files_only_ = value;
    return S_OK;
  }
  HRESULT get_Function(int16_t* value) override { return Get(function_, value); }
  HRESULT put_Function(int16_t value) override {
    function_ = value;
    return S_OK;
  }
  HRESULT get_ShowDialog(int32_t* value) override { return Get(show_dialog_, value); }
  HRESULT put_ShowDialog(int32_t value) override {
    show_dialog_ = value;
    return S_OK;
  }
  HRESULT get_From(BSTR* value) override { return from_.Get(value); }
  HRESULT put_From(BSTR value) override { return from_.Put(value); }
  HRESULT get_To(BSTR* value) override { return to_.Get(value); }
  HRESULT put_To(BSTR value) override { return to_.Put(value); }
  // The "FTP File Operation" dialog.
  HRESULT Configure() override;
  HRESULT Execute() override { return S_OK; }
  HRESULT get_Server(BSTR* value) override { return server_.Get(value); }
  HRESULT put_Server(BSTR value) override { return server_.Put(value); }
  HRESULT get_Username(BSTR* value) override { return username_.Get(value); }
  HRESULT put_Username(BSTR value) override { return username_.Put(value); }
  HRESULT get_Password(BSTR* value) override { return password_.Get(value); }
  HRESULT put_Password(BSTR value) override { return password_.Put(value); }

 private:
  // T is deduced from both arguments, so a field and its out pointer must have the same type; an
  // int16_t field with an int32_t pointer does not compile.
  template <class T>
  static HRESULT Get(T held, T* value) {
    if (!value) return E_POINTER;
    *value = held;
    return S_OK;
  }

  TextProperty server_;
  TextProperty username_;
  TextProperty password_;
  TextProperty from_;
  TextProperty to_;
  // These values hold until a setter or a confirmed dialog replaces them.
  int32_t show_dialog_ = 0;
  int32_t files_only_ = 0;
  int32_t create_dest_directories_ = 1;
  int16_t function_ = 1;
};

}  // namespace kestrum
