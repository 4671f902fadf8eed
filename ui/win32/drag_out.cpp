/*
 * Runs an OLE drag that offers one file to other programs. DragFileOut makes a data object and a
 * drop source, then hands both to DoDragDrop, which returns only when the drag is over. Meanwhile
 * OLE asks the source whether to go on, and a target asks the data object for its format and then
 * for the path. The two objects share no state, and each lives by its own reference count.
 */
#include "ui/win32/drag_out.h"

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>

#include "engine/wide_text_windows.h"

namespace tarvok::ui::win32 {
namespace {

// The files of a drop: a DROPFILES block of wide paths, which carry every
// name, ended by two NULs.
HGLOBAL DropFilesOf(const std::string& utf8_path) {
  const std::wstring path = wide::Wide(utf8_path);
  // For "C:\a.txt", 8 characters, this is 20 + (8 + 2) * 2 = 40 bytes. GHND zeroes the block, so
  // the last 4 bytes are already the two closing NULs.
  const SIZE_T size = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  const HGLOBAL block = ::GlobalAlloc(GHND, size);
  if (block == nullptr) return nullptr;
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
  // The path list starts right after the header, as an offset in bytes from the block's start.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), path.data(),
              path.size() * sizeof(wchar_t));
  ::GlobalUnlock(block);
  return block;
}

bool IsFileDrop(const FORMATETC* format) {
  // tymed is a set of bits: a caller may accept several media, as long as global memory is among
  // them.
  return format != nullptr && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) &&
         format->dwAspect == DVASPECT_CONTENT;
}

// The COM object of one interface `Interface`, counted from 1 and deleted
// with its last reference.
template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is taken from the call's result: once it reaches 0, the member is gone with the
    // object.
    const LONG left = ::InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Virtual, so that "delete this" above also destroys the derived part, such as FileData's path.
  virtual ~ComObject() = default;

 private:
  // The first reference belongs to the creator, which gives it up with Release.
  LONG references_ = 1;
};

// One file, in the one format that file targets read.
class FileData final : public ComObject<IDataObject> {
 public:
  explicit FileData(std::string path) : path_(std::move(path)) {}

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (medium == nullptr) return E_POINTER;
    if (!IsFileDrop(format)) return DV_E_FORMATETC;
    const HGLOBAL block = DropFilesOf(path_);
    if (block == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object named, the receiver owns the block and frees it, so every call builds
    // a new one.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return IsFileDrop(format) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out != nullptr) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (direction != DATADIR_GET) return E_NOTIMPL;
    // Must agree with IsFileDrop, or targets would be offered a format that GetData refuses.
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return ::SHCreateStdEnumFmtEtc(1, &format, formats);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  ~FileData() override = default;
  std::string path_;
};

// The drag goes on while the left button is held; Esc cancels it.
class DragSource final : public ComObject<IDropSource> {
 public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Tested first, so Esc wins even if the button is already up.
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ~DragSource() override = default;
};

}  // namespace

bool DragFileOut(const std::string& path) {
  auto* data = new FileData(path);
  auto* source = new DragSource;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = ::DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
  source->Release();
  data->Release();
  // A button released where nothing accepts the file leaves the effect at none, which counts as
  // not taken.
  return result == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE;
}

}  // namespace tarvok::ui::win32
