// A drop target of the tests: a window at the screen's top-left that takes
// one drop of files (CF_HDROP) through OLE, writes the first file's bytes to
// OUTPUT and its path to standard output, and ends. Usage:
// drop_target OUTPUT
#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Puts up one window, registers it with OLE and runs a message loop until a drop has been handled.
// main stores its argument in output_path before registering, because Drop reads it. DragEnter
// settles whether the drag carries files, DragOver repeats that answer, and Drop fetches the data
// itself, saves it and posts the quit message that ends the loop.
const char* output_path = nullptr;

class Target final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
      *object = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The one Target is a static in main, not a heap object, so the counts are constants and Release
  // frees nothing.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Compared with S_OK itself, so any other success code also counts as a refusal.
    accepted_ = data->QueryGetData(&format) == S_OK;
    *effect = accepted_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = accepted_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // Without the data the effect stays "none" and no quit is posted, so the window goes on
    // waiting for a drop.
    if (data->GetData(&format, &medium) != S_OK) return S_OK;
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    char path[MAX_PATH * 2] = "";
    // Index 0xFFFFFFFF asks for the number of files; index 0 then copies the first path and
    // returns its length, 0 on failure.
    if (::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) >= 1 &&
        ::DragQueryFileA(drop, 0, path, sizeof path) > 0) {
      // The file must be there while the drop lasts: it is read now.
      std::ifstream in(path, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      // The temporary stream closes at the end of this statement, so the output is written out
      // before the line below announces it.
      std::ofstream(output_path, std::ios::binary) << bytes;
      std::printf("dropped %s\n", path);
      std::fflush(stdout);
      *effect = DROPEFFECT_COPY;
    }
    ::ReleaseStgMedium(&medium);
    ::PostQuitMessage(0);
    return S_OK;
  }

 private:
  bool accepted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: drop_target OUTPUT\n", stderr);
    return 2;
  }
  output_path = argv[1];
  ::OleInitialize(nullptr);
  WNDCLASSA type{};
  type.lpfnWndProc = ::DefWindowProcA;
  type.hInstance = ::GetModuleHandleA(nullptr);
  type.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
  type.lpszClassName = "TarvokDropTarget";
  ::RegisterClassA(&type);
  const HWND window = ::CreateWindowExA(0, type.lpszClassName, "Drop target",
                                        WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 20, 20, 300, 200,
                                        nullptr, nullptr, type.hInstance, nullptr);
  static Target target;
  ::RegisterDragDrop(window, &target);
  MSG message;
  // GetMessage gives 0 for the quit message and -1 for an error; both end the loop.
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  ::RevokeDragDrop(window);
  ::OleUninitialize();
  return 0;
}
