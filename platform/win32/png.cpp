// PNG encoding through the Windows Imaging Component (windowscodecs, part of
// Windows), into memory; the file is then written through the file system
// layer like every other save. COM (ole32) is loaded only when a PNG is
// written, so that a BMP or SVG run starts with no more DLLs than before.
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <memory>

#include "platform/png.h"

#include "export/png_palette.h"

namespace {

// The COM functions the encoder needs, from ole32.dll loaded at run time.
struct Com {
  decltype(&CoInitializeEx) initialize;
  decltype(&CoUninitialize) uninitialize;
  decltype(&CoCreateInstance) createInstance;
  decltype(&CreateStreamOnHGlobal) createStream;
  decltype(&GetHGlobalFromStream) memoryOf;
};

template <typename F>
bool Find(HMODULE module, const char* name, F& function) {
  // Through void (*)(void), which converts to any function pointer type.
  function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return function != nullptr;
}

bool LoadCom(Com& com) {
  static HMODULE ole32 = LoadLibraryA("ole32.dll");
  return ole32 && Find(ole32, "CoInitializeEx", com.initialize) &&
         Find(ole32, "CoUninitialize", com.uninitialize) &&
         Find(ole32, "CoCreateInstance", com.createInstance) &&
         Find(ole32, "CreateStreamOnHGlobal", com.createStream) &&
         Find(ole32, "GetHGlobalFromStream", com.memoryOf);
}

// Releases a COM interface pointer when it leaves scope.
template <typename T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

// The picture's rows top-down in blue, green, red, as the frame takes them.
std::vector<uint8_t> RgbRows(const Picture& picture) {
  std::vector<uint8_t> pixels(kPictureBytes);
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* from = PictureRow(picture, y);
    std::copy(from, from + kPictureStride, pixels.data() + static_cast<size_t>(y) * kPictureStride);
  }
  return pixels;
}

// The step that failed, with its HRESULT.
bool Failed(const char* step, HRESULT hr, std::string* reason) {
  if (reason) {
    char text[96];
    wsprintfA(text, "PNG encoding failed: %s (0x%08lX)", step, static_cast<unsigned long>(hr));
    *reason = text;
  }
  return false;
}

bool Encode(const Com& com, IWICImagingFactory* factory, const Picture& picture,
            std::vector<uint8_t>& out, std::string* reason) {
  const auto indexedPicture = std::make_unique<PngIndexed>();
  IndexPicture(picture, *indexedPicture);
  const PngIndexed& palette = *indexedPicture;
  Held<IStream> stream;
  HRESULT hr = com.createStream(nullptr, TRUE, &stream);
  if (FAILED(hr)) return Failed("memory stream", hr, reason);
  Held<IWICBitmapEncoder> encoder;
  hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
  if (FAILED(hr)) return Failed("PNG encoder", hr, reason);
  Held<IWICBitmapFrameEncode> frame;
  Held<IPropertyBag2> options;
  hr = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(hr)) {
    // Thin lines on a plain ground: unfiltered rows compress best.
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"FilterOption");
    VARIANT value{};
    value.vt = VT_UI1;
    value.bVal = WICPngFilterNone;
    options->Write(1, &option, &value);  // a codec without the option keeps its own
    hr = frame->Initialize(options.p);
  }
  if (SUCCEEDED(hr)) hr = frame->SetSize(kPictureWidth, kPictureHeight);
  if (FAILED(hr)) return Failed("frame", hr, reason);

  const bool indexed = palette.count > 0;
  // Black and white alone: 1-bit greyscale (BlackWhite, 0 black), no palette.
  auto blackOrWhite = [](Colour c) { return c == 0x000000 || c == 0xFFFFFF; };
  const bool grey = indexed && blackOrWhite(palette.colour[0]) &&
                    (palette.count == 1 || blackOrWhite(palette.colour[1]));
  const WICPixelFormatGUID wanted = grey      ? GUID_WICPixelFormatBlackWhite
                                    : indexed ? GUID_WICPixelFormat1bppIndexed
                                              : GUID_WICPixelFormat24bppBGR;
  WICPixelFormatGUID format = wanted;
  hr = frame->SetPixelFormat(&format);
  if (FAILED(hr)) return Failed("pixel format", hr, reason);
  if (!IsEqualGUID(format, wanted)) return Failed("pixel format not supported", E_NOTIMPL, reason);
  if (indexed && !grey) {
    Held<IWICPalette> colours;
    WICColor entries[2];
    for (int i = 0; i < palette.count; ++i) {
      entries[i] = 0xFF000000u | RgbOfColour(palette.colour[i]);  // 0xAARRGGBB
    }
    hr = factory->CreatePalette(&colours);
    if (SUCCEEDED(hr)) hr = colours->InitializeCustom(entries, palette.count);
    if (SUCCEEDED(hr)) hr = frame->SetPalette(colours.p);
    if (FAILED(hr)) return Failed("palette", hr, reason);
  }
  std::vector<uint8_t> rows;  // when the frame does not take the palette's bits as they are
  if (!indexed) rows = RgbRows(picture);
  // Index 0 is the top-left pixel's colour; grey 0 is black.
  if (grey && palette.colour[0] == 0xFFFFFF) {
    rows.assign(palette.bits, palette.bits + sizeof palette.bits);
    for (uint8_t& byte : rows) byte = static_cast<uint8_t>(~byte);
  }
  BYTE* pixels = !rows.empty() ? rows.data() : const_cast<BYTE*>(palette.bits);
  const UINT stride = indexed ? kPngIndexedRowBytes : kPictureStride;
  hr = frame->WritePixels(kPictureHeight, stride, stride * kPictureHeight, pixels);
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return Failed("writing", hr, reason);

  HGLOBAL memory = nullptr;
  hr = com.memoryOf(stream.p, &memory);
  STATSTG stat{};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return Failed("reading the stream", hr, reason);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
  if (!bytes) return Failed("reading the stream", E_OUTOFMEMORY, reason);
  out.assign(bytes, bytes + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return true;
}

}  // namespace

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string* reason) {
  out.clear();
  Com com;
  if (!LoadCom(com)) return Failed("loading ole32.dll", HRESULT_FROM_WIN32(GetLastError()), reason);
  const HRESULT init = com.initialize(nullptr, COINIT_MULTITHREADED);
  bool encoded = false;
  {
    Held<IWICImagingFactory> factory;
    const HRESULT hr =
        com.createInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    encoded = SUCCEEDED(hr) ? Encode(com, factory.p, picture, out, reason)
                            : Failed("Windows Imaging Component", hr, reason);
  }
  if (SUCCEEDED(init)) com.uninitialize();
  if (!encoded) out.clear();
  return encoded;
}
