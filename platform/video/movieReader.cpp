/*
 * Decodes a movie's video stream with FFmpeg and hands out the frame showing at a requested time
 * as padded BGRA pixels. open() fills a private state with the demuxer, decoder, frames and
 * timing, and installs it only once every step has succeeded. readFrameAt keeps two decoded
 * frames: the candidate, the latest at or before the time asked for, and a pending frame just
 * after it. Requests between them reuse the candidate, small forward steps decode on, and anything
 * else seeks to a key frame and decodes forward. The candidate is converted to pixels once and
 * reused until it changes.
 */
#include "platform/video/movieReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Rows of the decoded picture start on 64-byte boundaries, as the platform
// media framework's pixel buffers do; the reader's callers must honour rowBytes.
constexpr int kRowAlignment = 64;
// A later time within this many seconds of the frame shown is reached by
// decoding on instead of seeking (playback).
constexpr double kForwardWindow = 1.0;
// Half a microsecond: frame times are compared with this slack.
constexpr double kTimeSlack = 5e-7;
// Frames that nothing refers to are not decoded while they lie more than
// this many seconds before the time asked for (more than any reordering).
constexpr double kSkipMargin = 0.5;

// Turns an FFmpeg error code into its message text.
std::string ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

} // namespace

struct movieReader::state {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    // candidate: the frame shown; pending: the frame decoded after it.
    AVFrame* candidate = nullptr;
    AVFrame* pending = nullptr;
    // work is the frame the decoder fills; the three frames swap roles by pointer swaps rather
    // than copies.
    AVFrame* work = nullptr;
    int streamIndex = -1;
    AVRational timeBase{1, 1};
    double startTime = 0.0;
    double duration = 0.0;
    int width = 0;
    int height = 0;
    // Set once the demuxer ran out and the decoder was sent its end marker; only a seek clears it.
    bool draining = false;
    bool hasCandidate = false;
    bool hasPending = false;
    double candidateTime = 0.0;
    // +infinity once the decoder ran out after the candidate.
    double nextTime = 0.0;
    // The candidate has been converted into pixels.
    bool converted = false;
    std::vector<uint8_t> pixels;
    int rowBytes = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int64_t decodedFrames = 0;
    int64_t seeks = 0;
    // The time being decoded towards.
    double target = 0.0;

    ~state()
    {
        sws_freeContext(scaler);
        av_frame_free(&candidate);
        av_frame_free(&pending);
        av_frame_free(&work);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    double frameTime(const AVFrame* frame) const
    {
        // Prefers the decoder's best-effort timestamp, then pts; a frame with neither counts as
        // being at the start time.
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = frame->pts;
        if (ts == AV_NOPTS_VALUE)
            return startTime;
        return static_cast<double>(ts) * av_q2d(timeBase);
    }

    // The next frame out of the decoder into work; false at the end of the
    // stream or on a decoding error.
    bool decodeNext()
    {
        for (;;) {
            int ret = avcodec_receive_frame(codec, work);
            if (ret == 0) {
                ++decodedFrames;
                return true;
            }
            // Any result other than needing more input, including the decoder's end of stream,
            // ends decoding.
            if (ret != AVERROR(EAGAIN))
                return false;
            if (draining)
                return false;
            ret = av_read_frame(format, packet);
            // At the end of the file a null packet asks the decoder to give back the frames it
            // still holds; the loop then receives them until it reports the end.
            if (ret < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex) {
                // Packets well before the target are decoded with non-reference frames discarded:
                // with target 10.0, a packet at 9.4 is skipped if nothing refers to it, while one
                // at 9.6 is decoded.
                const bool early = packet->pts != AV_NOPTS_VALUE &&
                                   static_cast<double>(packet->pts) * av_q2d(timeBase) < target - kSkipMargin;
                codec->skip_frame = early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                ret = avcodec_send_packet(codec, packet);
                // A damaged packet is skipped; the decoder resynchronises.
                (void)ret;
            }
            // Packets of other streams are released unread.
            av_packet_unref(packet);
        }
    }

    // The pending frame, else a freshly decoded one, into work.
    bool nextFrame()
    {
        if (hasPending) {
            // The pending frame was decoded by an earlier read; handing it back in work needs no
            // decoding.
            std::swap(work, pending);
            hasPending = false;
            return true;
        }
        av_frame_unref(work);
        return decodeNext();
    }

    void seekTo(double seconds)
    {
        ++seeks;
        const double clamped = std::max(seconds, startTime);
        // Rounds the time to the nearest stream tick: with a 1/90000 time base, 2.0 seconds
        // becomes tick 180000; the backward flag lands on the key frame at or before it.
        const int64_t ts = static_cast<int64_t>(std::floor(clamped / av_q2d(timeBase) + 0.5));
        // If that seek fails, goes back to tick 0 of the stream, accepting any frame.
        if (av_seek_frame(format, streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        // Flushing drops frames the decoder still held from before the jump; the kept frames are
        // marked invalid too, so the next read rebuilds from the new position.
        avcodec_flush_buffers(codec);
        draining = false;
        hasCandidate = false;
        hasPending = false;
        converted = false;
    }

    bool convert()
    {
        const AVFrame* f = candidate;
        // The decoded frame's own size decides the buffer, so the bound is checked here as well as
        // on open.
        if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide)
            return false;
        // The scaler is reused while format and size stay the same; point sampling is enough
        // because the size does not change, only the pixel format.
        scaler = sws_getCachedContext(scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                      f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        // Rounds each row up to a multiple of 64 bytes: a 100-pixel-wide frame needs 400 bytes,
        // padded to 448.
        const int row = (f->width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
        const size_t bytes = static_cast<size_t>(row) * static_cast<size_t>(f->height);
        // The buffer only grows; a smaller frame reuses it.
        if (pixels.size() < bytes)
            pixels.resize(bytes);
        uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int strides[4] = {row, 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, strides) != f->height)
            return false;
        rowBytes = row;
        pixelWidth = f->width;
        pixelHeight = f->height;
        converted = true;
        return true;
    }
};

movieReader::movieReader() = default;

movieReader::~movieReader() = default;

bool movieReader::open(const std::string& path, std::string& error)
{
    close();
    // Everything is built into a fresh state; on any failure that state is destroyed and the
    // reader stays closed.
    auto s = std::make_unique<state>();
    int ret = avformat_open_input(&s->format, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        error = "cannot open " + path + ": " + ffmpegError(ret);
        return false;
    }
    ret = avformat_find_stream_info(s->format, nullptr);
    if (ret < 0) {
        error = "no stream information in " + path + ": " + ffmpegError(ret);
        return false;
    }
    const AVCodec* decoder = nullptr;
    // On success the result is the stream index, and the decoder found for it is set.
    ret = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (ret < 0 || !decoder) {
        error = "no decodable video stream in " + path;
        return false;
    }
    s->streamIndex = ret;
    AVStream* stream = s->format->streams[ret];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxSide || par->height > kMaxSide) {
        error = "frame size " + std::to_string(par->width) + " x " + std::to_string(par->height) + " out of bounds";
        return false;
    }
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0) {
        error = "invalid time base in " + path;
        return false;
    }
    s->codec = avcodec_alloc_context3(decoder);
    if (!s->codec || avcodec_parameters_to_context(s->codec, par) < 0) {
        error = "cannot set up the decoder";
        return false;
    }
    // Frame threads: a seek decodes a run of frames forward, which they share
    // out (most H.264 movies have one slice a frame, leaving slice threads idle).
    s->codec->thread_count = 0;
    s->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    ret = avcodec_open2(s->codec, decoder, nullptr);
    if (ret < 0) {
        error = "cannot open the decoder: " + ffmpegError(ret);
        return false;
    }
    s->packet = av_packet_alloc();
    s->candidate = av_frame_alloc();
    s->pending = av_frame_alloc();
    s->work = av_frame_alloc();
    if (!s->packet || !s->candidate || !s->pending || !s->work) {
        error = "out of memory";
        return false;
    }
    s->timeBase = stream->time_base;
    s->width = par->width;
    s->height = par->height;
    const double tb = av_q2d(stream->time_base);
    s->startTime = stream->start_time != AV_NOPTS_VALUE ? static_cast<double>(stream->start_time) * tb : 0.0;
    // Prefers the stream's own duration, else the container's, which is in AV_TIME_BASE units;
    // with neither the duration stays 0.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        s->duration = static_cast<double>(stream->duration) * tb;
    else if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0)
        s->duration = static_cast<double>(s->format->duration) / AV_TIME_BASE;
    if (!std::isfinite(s->startTime) || !std::isfinite(s->duration) || s->duration < 0.0) {
        error = "invalid timing in " + path;
        return false;
    }
    d = std::move(s);
    return true;
}

void movieReader::close()
{
    d.reset();
}

bool movieReader::isOpen() const
{
    return d != nullptr;
}

double movieReader::getStartTime() const
{
    return d ? d->startTime : 0.0;
}

double movieReader::getDuration() const
{
    return d ? d->duration : 0.0;
}

int movieReader::getWidth() const
{
    return d ? d->width : 0;
}

int movieReader::getHeight() const
{
    return d ? d->height : 0;
}

int64_t movieReader::getDecodedFrameCount() const
{
    return d ? d->decodedFrames : 0;
}

int64_t movieReader::getSeekCount() const
{
    return d ? d->seeks : 0;
}

bool movieReader::readFrameAt(double seconds, movieFrame& frame)
{
    if (!d || !std::isfinite(seconds))
        return false;
    state& s = *d;
    // showing: the candidate starts at or before the time asked for, with half a microsecond of
    // slack.
    const bool showing = s.hasCandidate && seconds + kTimeSlack >= s.candidateTime;
    // The candidate is reused without decoding while the time lies before the pending frame: with
    // frames at 1.00 and 1.04, any time from 1.00 up to just under 1.04 returns the 1.00 frame.
    if (!(showing && seconds + kTimeSlack < s.nextTime)) {
        // Up to a second after the candidate, decoding continues from where it is; earlier times
        // and times further ahead seek first.
        if (!(showing && seconds < s.candidateTime + kForwardWindow))
            s.seekTo(seconds);
        // Stays infinite when decoding ends with no later frame, so any later time returns the
        // last frame without decoding again.
        s.nextTime = std::numeric_limits<double>::infinity();
        s.target = seconds;
        // Every frame at or before the time becomes the candidate, and the first later frame is
        // kept pending and ends the loop; when nothing lies at or before the time, the first frame
        // decoded still becomes the candidate, so early times give the first frame.
        while (s.nextFrame()) {
            const double t = s.frameTime(s.work);
            if (!s.hasCandidate || t <= seconds + kTimeSlack) {
                std::swap(s.candidate, s.work);
                s.candidateTime = t;
                s.hasCandidate = true;
                s.converted = false;
                continue;
            }
            std::swap(s.pending, s.work);
            s.hasPending = true;
            s.nextTime = t;
            break;
        }
    }
    // No candidate means the decoder gave nothing from this position.
    if (!s.hasCandidate)
        return false;
    if (!s.converted && !s.convert())
        return false;
    // The pixels point into the state's buffer, which the next conversion overwrites.
    frame.pixels = s.pixels.data();
    frame.width = s.pixelWidth;
    frame.height = s.pixelHeight;
    frame.rowBytes = s.rowBytes;
    frame.time = s.candidateTime;
    return true;
}
