/*
 * Encodes a run of RGBA frames into an H.264 QuickTime movie with FFmpeg and libx264, writing to a
 * temporary file beside the target and renaming it into place only when finish() succeeds. open()
 * builds a session holding the muxer, encoder, colour converter and one reusable frame, and keeps
 * it only if every step up to the header has worked. appendFrame pads odd sizes to even, converts
 * to BT.709 YUV and encodes with consecutive timestamps; finish() drains the encoder, writes the
 * trailer and renames. A session dropped unfinished, by a failure, a new open or destruction,
 * deletes its temporary file.
 */
#include "platform/video/movieWriter.h"

#include "platform/fileio/atomicFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <vector>

namespace {

std::string errorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

// FFmpeg and x264 print banners and statistics at their default level; keep
// their errors only.
void quietLibraries()
{
    // The level is set once per process, however many writers open.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

} // namespace

struct movieWriter::session {
    std::string target;
    std::string tmpName;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<unsigned char> padded; // the frame with its odd side extended
    int width = 0;
    int height = 0;
    // One tick per frame in the 1/fps time base, so frame n shows at n / fps seconds.
    int64_t nextPts = 0;
    bool headerWritten = false;
    // Set only when the movie has been renamed into place; until then the destructor unlinks
    // tmpName.
    bool finished = false;

    ~session()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // The output file is closed before the muxer is freed, and the temporary file is removed
        // after both.
        if (format) {
            if (format->pb) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
        if (!finished && !tmpName.empty()) {
            ::unlink(tmpName.c_str());
        }
    }

    // Sends a frame (null drains) and writes every packet the encoder returns.
    bool encode(AVFrame* input)
    {
        // A null input puts the encoder into drain mode; the loop below then collects what it held
        // until it reports the end.
        int ret = avcodec_send_frame(codec, input);
        if (ret < 0) {
            std::cout << "ERROR! movieWriter - Cannot encode frame: " << errorText(ret) << std::endl;
            return false;
        }
        while (true) {
            ret = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more frames and EOF ends a drain; both count as
            // success.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                return true;
            }
            if (ret < 0) {
                std::cout << "ERROR! movieWriter - Cannot encode frame: " << errorText(ret) << std::endl;
                return false;
            }
            // Every frame lasts one tick; without it the last sample (the
            // only one of a one-frame movie) gets no length in the edit list.
            packet->duration = 1;
            // Encoder ticks are rescaled to the stream's time base, which writing the header may
            // have changed.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ret = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (ret < 0) {
                std::cout << "ERROR! movieWriter - Cannot write movie: " << target << " (" << errorText(ret) << ")"
                          << std::endl;
                return false;
            }
        }
    }
};

movieWriter::movieWriter() = default;
movieWriter::~movieWriter() = default;

bool movieWriter::isOpen() const { return s && !s->finished; }
int movieWriter::getEncodedWidth() const { return s && s->codec ? s->codec->width : 0; }
int movieWriter::getEncodedHeight() const { return s && s->codec ? s->codec->height : 0; }

bool movieWriter::open(const std::string& path, int width, int height, int framesPerSecond)
{
    quietLibraries();
    // Any earlier session is dropped first, deleting its temporary file if it was never finished.
    s.reset();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || framesPerSecond <= 0) {
        std::cout << "ERROR! movieWriter - Cannot make a " << width << " x " << height << " movie at "
                  << framesPerSecond << " frames per second: " << path << std::endl;
        return false;
    }
    auto m = std::make_unique<session>();
    m->target = path;
    m->width = width;
    m->height = height;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) {
        std::cout << "ERROR! movieWriter - No H.264 encoder (libx264) available" << std::endl;
        return false;
    }
    // The mov muxer is chosen by name, so the path's extension does not matter.
    if (avformat_alloc_output_context2(&m->format, nullptr, "mov", nullptr) < 0 || !m->format) {
        std::cout << "ERROR! movieWriter - Cannot make a QuickTime writer for: " << path << std::endl;
        return false;
    }
    m->stream = avformat_new_stream(m->format, nullptr);
    m->codec = avcodec_alloc_context3(h264);
    m->frame = av_frame_alloc();
    m->packet = av_packet_alloc();
    if (!m->stream || !m->codec || !m->frame || !m->packet) {
        std::cout << "ERROR! movieWriter - Out of memory setting up: " << path << std::endl;
        return false;
    }

    AVCodecContext* c = m->codec;
    // 4:2:0 chroma needs even sides, so odd ones are rounded up: 641 x 481 becomes 642 x 482,
    // while session width and height keep the caller's size.
    c->width = width + (width & 1);
    c->height = height + (height & 1);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, framesPerSecond};
    c->framerate = AVRational{framesPerSecond, 1};
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // The flag asks the encoder for its codec headers once, for the container's track description,
    // instead of inside the bitstream.
    if (m->format->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int ret = avcodec_open2(c, h264, nullptr);
    if (ret < 0) {
        std::cout << "ERROR! movieWriter - Cannot open the H.264 encoder: " << errorText(ret) << std::endl;
        return false;
    }
    // The stream takes the encoder's time base before the header is written.
    m->stream->time_base = c->time_base;
    if (avcodec_parameters_from_context(m->stream->codecpar, c) < 0) {
        std::cout << "ERROR! movieWriter - Cannot set up the video track of: " << path << std::endl;
        return false;
    }

    m->frame->format = c->pix_fmt;
    m->frame->width = c->width;
    m->frame->height = c->height;
    m->frame->color_primaries = c->color_primaries;
    m->frame->color_trc = c->color_trc;
    m->frame->colorspace = c->colorspace;
    m->frame->color_range = c->color_range;
    // The reusable YUV frame gets buffers of the padded size.
    if (av_frame_get_buffer(m->frame, 0) < 0) {
        std::cout << "could not create context" << std::endl;
        return false;
    }
    // The converter works at the padded size; appendFrame always hands it pixels of that size.
    m->scaler = sws_getContext(c->width, c->height, AV_PIX_FMT_RGBA, c->width, c->height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!m->scaler) {
        std::cout << "could not create context" << std::endl;
        return false;
    }
    // Full-range RGB in, BT.709 limited-range YUV out.
    sws_setColorspaceDetails(m->scaler, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                             0, 0, 1 << 16, 1 << 16);

    // The temporary file is made beside the target, so the final rename stays within the same
    // directory.
    const int fd = createTemporaryBeside(path, m->tmpName);
    if (fd < 0) {
        std::cout << "ERROR! movieWriter - Cannot create file beside: " << path << std::endl;
        return false;
    }
    ::close(fd); // FFmpeg opens it again by name
    // The file: prefix makes FFmpeg open the name as a plain local file.
    ret = avio_open(&m->format->pb, ("file:" + m->tmpName).c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        std::cout << "ERROR! movieWriter - Cannot open file: " << path << " (" << errorText(ret) << ")" << std::endl;
        return false;
    }
    ret = avformat_write_header(m->format, nullptr);
    if (ret < 0) {
        std::cout << "ERROR! movieWriter - Cannot write movie header: " << path << " (" << errorText(ret) << ")"
                  << std::endl;
        return false;
    }
    m->headerWritten = true;
    s = std::move(m);
    return true;
}

bool movieWriter::appendFrame(const unsigned char* pixels, int width, int height)
{
    if (!isOpen()) {
        return false;
    }
    session& m = *s;
    if (!pixels || width != m.width || height != m.height) {
        std::cout << "ERROR! movieWriter - A " << width << " x " << height << " frame does not fit the " << m.width
                  << " x " << m.height << " movie" << std::endl;
        return false;
    }
    const int w = m.codec->width;
    const int h = m.codec->height;
    const unsigned char* source = pixels;
    // Odd sides are padded by repeating the last column and the last row: a 3 x 3 frame becomes 4
    // x 4, with column 3 copying column 2 and row 3 copying row 2.
    if (w != width || h != height) {
        const size_t srcRow = static_cast<size_t>(width) * 4;
        const size_t dstRow = static_cast<size_t>(w) * 4;
        m.padded.resize(dstRow * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const unsigned char* in = pixels + srcRow * static_cast<size_t>(y < height ? y : height - 1);
            unsigned char* out = m.padded.data() + dstRow * static_cast<size_t>(y);
            std::memcpy(out, in, srcRow);
            if (w != width) {
                std::memcpy(out + srcRow, in + srcRow - 4, 4);
            }
        }
        source = m.padded.data();
    }
    // The encoder may still hold references to the frame's buffers; this gives the frame buffers
    // of its own before they are overwritten.
    if (av_frame_make_writable(m.frame) < 0) {
        std::cout << "could not create context" << std::endl;
        return false;
    }
    const uint8_t* srcPlanes[1] = {source};
    const int srcStrides[1] = {w * 4};
    sws_scale(m.scaler, srcPlanes, srcStrides, 0, h, m.frame->data, m.frame->linesize);
    m.frame->pts = m.nextPts++;
    return m.encode(m.frame);
}

bool movieWriter::finish()
{
    if (!isOpen()) {
        return false;
    }
    // The session is taken out first, so the writer is closed whatever happens next.
    std::unique_ptr<session> m = std::move(s);
    bool ok = m->encode(nullptr);
    int ret = av_write_trailer(m->format);
    if (ret < 0) {
        std::cout << "ERROR! movieWriter - Cannot finish movie: " << m->target << " (" << errorText(ret) << ")"
                  << std::endl;
        ok = false;
    }
    // Write errors can show up only at flush or close, so both are checked before the rename.
    if (m->format->pb) {
        avio_flush(m->format->pb);
        if (m->format->pb->error < 0) {
            std::cout << "ERROR! movieWriter - Cannot write movie: " << m->target << " ("
                      << errorText(m->format->pb->error) << ")" << std::endl;
            ok = false;
        }
        if (avio_closep(&m->format->pb) < 0) {
            ok = false;
        }
    }
    // The rename happens only when every step before it succeeded; otherwise the target path is
    // left as it was.
    if (ok && std::rename(m->tmpName.c_str(), m->target.c_str()) != 0) {
        std::cout << "ERROR! movieWriter - Cannot put movie in place: " << m->target << std::endl;
        ok = false;
    }
    m->finished = ok; // otherwise the session's end removes the temporary file
    return ok;
}
