/*
 * Turns a layered PSD into separate PNG images and related outputs. splitPSDLayersToPNG walks the
 * layer records and gives each layer with pixels a unique name and a unique sanitised file name.
 * When an output folder is given, it decodes and writes those layers on several threads, with
 * memoryBudget capping their combined decoded size. writePSDRigLayoutJSON reuses that walk without
 * a folder to list the regions only, flattenPSDToPNG writes the composite image, and writeBlankPNG
 * writes a transparent canvas.
 */
#include "EngineCore/export/layeredImageImport.h"

#include "platform/fileio/atomicFile.h"
#include "platform/image/appleImage.h"
#include "platform/psd/psdReader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <new>
#include <set>
#include <thread>

namespace {

bool openPSD(const std::string& psdPath, std::vector<uint8_t>& bytes, psd::document& doc)
{
    std::string error;
    // A read failure and a parse failure are reported the same way, with the reader's message.
    if (!psd::readWholeFile(psdPath, bytes, error) || !doc.parse(bytes.data(), bytes.size(), error)) {
        std::cout << "ERROR! Could not read PSD file " << psdPath << ": " << error << std::endl;
        return false;
    }
    return true;
}

// Bytes of decoded layers the split's threads may hold at once. A layer that
// needs more than the whole budget still decodes, but alone.
constexpr size_t kSplitMemoryBudget = size_t(256) << 20;

// A byte limit shared by worker threads: acquire blocks until the request fits, release returns
// the bytes and wakes every waiter so each rechecks its own request.
class memoryBudget {
public:
    explicit memoryBudget(size_t bytes) : total(bytes) {}
    void acquire(size_t bytes)
    {
        std::unique_lock<std::mutex> lock(guard);
        // Admits a request when nothing is held or when it fits in what is left; min keeps the
        // subtraction from wrapping once an oversized layer has pushed held past total. With 256
        // MiB total and 200 MiB held, 50 MiB passes and 100 MiB waits; with nothing held even a
        // 300 MiB layer passes, alone.
        freed.wait(lock, [&] { return held == 0 || bytes <= total - std::min(held, total); });
        held += bytes;
    }
    void release(size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(guard);
            held -= bytes;
        }
        // Notified after the lock is released, so woken waiters do not immediately block on it
        // again.
        freed.notify_all();
    }

private:
    const size_t total;
    size_t held = 0;
    std::mutex guard;
    std::condition_variable freed;
};

} // namespace

std::string safeLayerFileName(const std::string& layerName)
{
    std::string out;
    for (char ch : layerName) {
        const unsigned char u = static_cast<unsigned char>(ch);
        // Path separators and control characters become underscores, so the file name has no
        // directory parts and no control bytes.
        out += (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7F) ? '_' : ch;
    }
    // Each ".." collapses to one underscore and the search resumes at the replacement: "a/../b"
    // becomes "a_.._b" and then "a___b", and "...." becomes "_.." and then "__".
    for (size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at))
        out.replace(at, 2, "_");
    size_t lead = 0;
    // Leading dots that remain, as in ".hidden", are also replaced, giving "_hidden".
    while (lead < out.size() && out[lead] == '.')
        out[lead++] = '_';
    return out.empty() ? std::string("layer") : out;
}

psdSplitResult splitPSDLayersToPNG(const std::string& psdPath, const std::string& outputFolder)
{
    psdSplitResult result;
    std::vector<uint8_t> bytes;
    psd::document doc;
    if (!openPSD(psdPath, bytes, doc))
        return result;
    result.canvasWidth = doc.width();
    result.canvasHeight = doc.height();

    // Region names must be unique: a repeated name gets _1, _2 and so on, skipping suffixes
    // already taken, so two "arm" layers give "arm" and "arm_1".
    std::set<std::string> usedNames;
    // different names can make the same file name ("a/b", "a_b", "a..b"):
    // each file name is made unique in turn
    std::set<std::string> usedFiles;
    std::vector<size_t> fileLayer; // the file's layer index of each record
    const std::vector<psd::layerRecord>& layers = doc.layers();
    // Records are walked from last to first, so regions come out in reverse file order; fileLayer
    // keeps each region's record index for decoding.
    for (size_t k = layers.size(); k-- > 0;) {
        const psd::layerRecord& L = layers[k];
        if (L.width() == 0 || L.height() == 0)
            continue; // group markers and empty layers have nothing to draw

        std::string name = L.name;
        for (int n = 1; usedNames.count(name); ++n)
            name = L.name + "_" + std::to_string(n);
        usedNames.insert(name);

        psdLayerRegion region;
        region.left = float(L.left);
        region.top = float(L.top);
        region.right = float(L.right);
        region.bottom = float(L.bottom);
        region.name = name;
        const std::string safe = safeLayerFileName(name);
        std::string file = safe;
        for (int n = 1; usedFiles.count(file); ++n)
            file = safe + "_" + std::to_string(n);
        usedFiles.insert(file);
        // The path is built even when outputFolder is empty; in that case no file is written.
        region.path = outputFolder + file + ".png";
        result.layers.push_back(region);
        fileLayer.push_back(k);
    }

    // An empty outputFolder means only the region list is wanted, as writePSDRigLayoutJSON asks,
    // and nothing is decoded.
    if (!outputFolder.empty() && !result.layers.empty()) {
        // Layers decode and encode independently: share them out over threads,
        // as many at once as the memory budget holds.
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex printLock;
        memoryBudget budget(kSplitMemoryBudget);
        const auto worker = [&]() {
            // Threads take the next region index from the shared counter, so each region goes to
            // exactly one thread, and they take no new ones once any has failed.
            for (size_t i = next++; i < fileLayer.size() && !failed; i = next++) {
                const psd::layerRecord& L = layers[fileLayer[i]];
                // The layer's decoded RGBA size is reserved before decoding and returned
                // afterwards, whether or not the layer succeeded.
                const size_t need = size_t(L.width()) * size_t(L.height()) * 4;
                std::string error;
                bool ok = false;
                budget.acquire(need);
                try {
                    std::vector<uint8_t> rgba;
                    ok = doc.decodeLayer(fileLayer[i], rgba, error) &&
                         writeStraightPNG(result.layers[i].path, rgba.data(), L.width(), L.height());
                } catch (const std::bad_alloc&) {
                    error = "not enough memory for layer \"" + L.name + "\"";
                }
                budget.release(need);
                if (!ok) {
                    failed = true;
                    // Only printing is serialised by printLock; a failure with no message sets
                    // failed without printing.
                    if (!error.empty()) {
                        std::lock_guard<std::mutex> lock(printLock);
                        std::cout << "ERROR! splitPSDLayersToPNG() - " << error << std::endl;
                    }
                }
            }
        };
        // One thread per region at most and per hardware thread, at least one, since
        // hardware_concurrency may report 0. The calling thread is one of the workers, so only
        // threads - 1 are started.
        const size_t threads = std::min<size_t>(fileLayer.size(), std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::thread> pool;
        for (size_t t = 1; t < threads; ++t)
            pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool)
            t.join();
        // Any failure empties the result, so callers see no regions even if some PNGs were already
        // written.
        if (failed) {
            result.layers.clear();
            return result;
        }
    }
    if (result.layers.empty())
        std::cout << "ERROR! splitPSDLayersToPNG() - " << psdPath << " has no layer with pixels" << std::endl;
    return result;
}

bool writePSDRigLayoutJSON(const std::string& psdPath, const std::string& layoutPath)
{
    // An empty folder lists the regions without decoding or writing any layer image.
    const psdSplitResult split = splitPSDLayersToPNG(psdPath, "");
    if (split.layers.empty())
        return false;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("header");
    w.StartObject();
    w.Key("canvasWidth");
    w.Int(split.canvasWidth);
    w.Key("canvasHeight");
    w.Int(split.canvasHeight);
    w.EndObject();
    w.Key("regions");
    w.StartArray();
    for (const psdLayerRegion& r : split.layers) {
        w.StartObject();
        w.Key("width");
        // Size and position come from the layer bounds, truncated to int.
        w.Int(int(r.right - r.left));
        w.Key("height");
        w.Int(int(r.bottom - r.top));
        w.Key("x");
        w.Int(int(r.left));
        w.Key("y");
        w.Int(int(r.top));
        w.Key("name");
        w.String(r.name.c_str(), static_cast<rapidjson::SizeType>(r.name.size()));
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    if (!writeFileAtomically(layoutPath, buffer.GetString(), buffer.GetSize())) {
        std::cout << "ERROR! writePSDRigLayoutJSON() - Cannot write " << layoutPath << std::endl;
        return false;
    }
    return true;
}

bool flattenPSDToPNG(const std::string& psdPath, const std::string& pngPath)
{
    std::vector<uint8_t> bytes;
    psd::document doc;
    if (!openPSD(psdPath, bytes, doc))
        return false;
    std::vector<uint8_t> rgba;
    std::string error;
    try {
        if (!doc.decodeComposite(rgba, error)) {
            std::cout << "ERROR! flattenPSDToPNG() - " << psdPath << ": " << error << std::endl;
            return false;
        }
    } catch (const std::bad_alloc&) {
        // bad_alloc from decoding the composite is reported like a decode error and returns false.
        std::cout << "ERROR! flattenPSDToPNG() - Not enough memory for " << psdPath << std::endl;
        return false;
    }
    return writeStraightPNG(pngPath, rgba.data(), doc.width(), doc.height());
}

bool writeBlankPNG(const std::string& path, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    // All-zero RGBA bytes give a fully transparent image.
    const std::vector<uint8_t> zeros(size_t(width) * size_t(height) * 4, 0);
    return writeStraightPNG(path, zeros.data(), width, height);
}
