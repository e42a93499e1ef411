#include "video/mf_sink.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstring>
#include <memory>
#include <utility>

#include "winsys/system_error.h"

namespace {

// One reference to a COM object, released on the thread that made it.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(ComRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            if (ptr_) ptr_->Release();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (ptr_) ptr_->Release();
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T** out() { return &ptr_; }

private:
    T* ptr_ = nullptr;
};

// The writer and its stream, shared by the sink's function objects; the last one to go releases the writer
// without finalizing, which leaves an unfinished file behind for the caller to delete.
struct SinkWriter {
    ComRef<IMFSinkWriter> writer;
    DWORD stream = 0;
};

Result<> failed(HRESULT result) { return Result<>::failure(com_error_text(result)); }

// The attributes the output and the input type share, in the order the encoder is told them.
HRESULT set_video_type(IMFMediaType* type, const GUID& subtype, const VideoFormat& format, bool is_output) {
    HRESULT hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, subtype);
    if (SUCCEEDED(hr) && is_output) hr = type->SetUINT32(MF_MT_AVG_BITRATE, format.bitrate);
    if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    if (SUCCEEDED(hr)) hr = MFSetAttributeSize(type, MF_MT_FRAME_SIZE, format.width, format.height);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(type, MF_MT_FRAME_RATE, VIDEO_FPS, 1);
    if (SUCCEEDED(hr)) hr = MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    // Positive: the rows arrive top-down, as the DIB section holds them.
    if (SUCCEEDED(hr) && !is_output) hr = type->SetUINT32(MF_MT_DEFAULT_STRIDE, format.width * 4);
    return hr;
}

Result<> write_frame(const SinkWriter& sink, std::span<const uint8_t> frame, int64_t sample_time) {
    const auto bytes = static_cast<DWORD>(frame.size());
    ComRef<IMFMediaBuffer> buffer;
    HRESULT hr = MFCreateMemoryBuffer(bytes, buffer.out());
    if (FAILED(hr)) return failed(hr);
    BYTE* data = nullptr;
    hr = buffer->Lock(&data, nullptr, nullptr);
    if (FAILED(hr)) return failed(hr);
    std::memcpy(data, frame.data(), bytes);
    hr = buffer->Unlock();
    if (SUCCEEDED(hr)) hr = buffer->SetCurrentLength(bytes);
    if (FAILED(hr)) return failed(hr);

    ComRef<IMFSample> sample;
    hr = MFCreateSample(sample.out());
    if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.get());
    if (SUCCEEDED(hr)) hr = sample->SetSampleTime(sample_time);
    if (SUCCEEDED(hr)) hr = sample->SetSampleDuration(SAMPLE_DURATION_100NS);
    if (SUCCEEDED(hr)) hr = sink.writer->WriteSample(sink.stream, sample.get());
    return FAILED(hr) ? failed(hr) : Result<>::success();
}

}  // namespace

Result<VideoSink> create_mf_sink(const std::filesystem::path& path, const VideoFormat& format) {
    const auto failure = [](HRESULT hr) { return Result<VideoSink>::failure(com_error_text(hr)); };
    ComRef<IMFAttributes> attributes;
    HRESULT hr = MFCreateAttributes(attributes.out(), 2);
    if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE);
    // Without this the writer blocks WriteSample to pace us, and the loop does its own pacing.
    if (SUCCEEDED(hr)) hr = attributes->SetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, TRUE);
    if (FAILED(hr)) return failure(hr);

    auto sink = std::make_shared<SinkWriter>();
    // No byte stream: the writer opens the file itself and picks the MP4 container from the extension.
    hr = MFCreateSinkWriterFromURL(path.c_str(), nullptr, attributes.get(), sink->writer.out());
    if (FAILED(hr)) return failure(hr);
    if (!sink->writer.get()) return failure(E_POINTER);

    ComRef<IMFMediaType> output;
    hr = MFCreateMediaType(output.out());
    if (SUCCEEDED(hr)) hr = set_video_type(output.get(), MFVideoFormat_H264, format, true);
    if (SUCCEEDED(hr)) hr = sink->writer->AddStream(output.get(), &sink->stream);
    if (FAILED(hr)) return failure(hr);

    ComRef<IMFMediaType> input;
    hr = MFCreateMediaType(input.out());
    if (SUCCEEDED(hr)) hr = set_video_type(input.get(), MFVideoFormat_RGB32, format, false);
    if (SUCCEEDED(hr)) hr = sink->writer->SetInputMediaType(sink->stream, input.get(), nullptr);
    if (SUCCEEDED(hr)) hr = sink->writer->BeginWriting();
    if (FAILED(hr)) return failure(hr);

    return Result<VideoSink>::success(VideoSink{
        .write_frame = [sink](std::span<const uint8_t> frame,
                              int64_t sample_time) { return write_frame(*sink, frame, sample_time); },
        .finalize =
            [sink] {
                const HRESULT finalized = sink->writer->Finalize();
                return FAILED(finalized) ? failed(finalized) : Result<>::success();
            },
    });
}
