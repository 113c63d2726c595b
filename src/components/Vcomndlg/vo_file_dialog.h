#pragma once

#include <cstdint>

#include "components/Vcomndlg/api/ivo_file_dialog.h"
#include "components/Vcomndlg/vcomndlg_type_library.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/text_property.h"

namespace kestrum {

// The class behind voFileDialog: the toolkit's open or save dialog.
class CvoFileDialog : public DispatchImpl<IvoFileDialog, kIvoFileDialogTypeInfo> {
 public:
  CvoFileDialog();

  void* FindInterface(const IID& iid) { return FindDualInterface(iid); }

  HRESULT Show(int32_t bFileOpen) override;
  HRESULT get_InitialDirectory(BSTR* value) override { return initialDirectory_.Get(value); }
  HRESULT put_InitialDirectory(BSTR value) override { return initialDirectory_.Put(value); }
  HRESULT get_Title(BSTR* value) override { return title_.Get(value); }
  HRESULT put_Title(BSTR value) override { return title_.Put(value); }
  HRESULT get_File(BSTR* value) override { return file_.Get(value); }
  HRESULT get_Filter(BSTR* value) override { return filter_.Get(value); }
  HRESULT put_Filter(BSTR value) override { return filter_.Put(value); }
  HRESULT get_FilePath(BSTR* value) override { return filePath_.Get(value); }
  HRESULT get_FileName(BSTR* value) override { return fileName_.Get(value); }

 private:
  TextProperty initialDirectory_;
  TextProperty title_;
  TextProperty file_;
  TextProperty filePath_;
  TextProperty fileName_;
  TextProperty filter_;
};

// The toolkit's wildcard for a filter list "desc|pattern|desc|pattern|":
// the same list without a closing '|'; "" for an empty list.
std::string WildcardOf(const std::string& filter);

}  // namespace kestrum
