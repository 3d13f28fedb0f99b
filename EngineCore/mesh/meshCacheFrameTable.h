#pragma once
// Frame table shared by the four per-frame cache managers: one list of records
// per frame of [startTime, endTime], frame f at index f - startTime, and one
// ready flag per frame.
//
// A bake stores frames on one thread while render threads read them on others:
// every operation that touches the table or the ready flags holds cacheLock,
// so a reader sees a frame either before or after a store, never half of it.
// getCacheTable hands out the table itself, unguarded, for filling a manager
// that no other thread uses yet (the runtime player loading a clip).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

template <class Record>
class meshCacheFrameTable {
public:
    using cacheFrame = std::vector<Record>;

    meshCacheFrameTable() = default;
    meshCacheFrameTable(const meshCacheFrameTable& other)
    {
        std::lock_guard<std::mutex> lock(other.cacheLock);
        copyFrom(other);
    }
    // Copies frames, flags and range; each manager keeps its own lock.
    meshCacheFrameTable& operator=(const meshCacheFrameTable& other)
    {
        if (this != &other) {
            std::scoped_lock lock(cacheLock, other.cacheLock);
            copyFrom(other);
        }
        return *this;
    }
    virtual ~meshCacheFrameTable() = default;

    // Clears every frame and sets the range [start, end], end inclusive; an end
    // before the start gives an empty range. A manager that keeps spare frames
    // keeps the cleared ones (up to the new frame count) for its next stores.
    void init(int32_t start, int32_t end)
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        startTime = start;
        endTime = end;
        int64_t count = std::max<int64_t>(0, static_cast<int64_t>(end) - start + 1);
        if (keepsSpareFrames) {
            for (cacheFrame& frame : cacheTable) {
                if (!frame.empty() && spareFrames.size() < static_cast<size_t>(count))
                    spareFrames.push_back(std::move(frame));
            }
            if (spareFrames.size() > static_cast<size_t>(count))
                spareFrames.resize(static_cast<size_t>(count));
        }
        cacheTable.clear();
        cacheTable.resize(static_cast<size_t>(count));
        readyFlags.assign(static_cast<size_t>(count), false);
        allReadyFlag = false;
    }

    void makeAllReady()
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        std::fill(readyFlags.begin(), readyFlags.end(), true);
    }

    // Once true, stays true until the next init.
    bool allReady()
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        if (allReadyFlag)
            return true;
        if (readyFlags.empty())
            return false;
        size_t count = static_cast<size_t>(std::count(readyFlags.begin(), readyFlags.end(), true));
        if (count == readyFlags.size())
            allReadyFlag = true;
        return allReadyFlag;
    }

    bool isFrameReady(int32_t frame) const
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        if (frame < startTime || frame > endTime || readyFlags.empty())
            return false;
        return readyFlags[static_cast<size_t>(frame - startTime)];
    }

    std::vector<cacheFrame>& getCacheTable() { return cacheTable; }
    int32_t getStartTime() const { return startTime; }
    int32_t getEndTime() const { return endTime; }

    // frame - startTime, capped at the last frame, then raised to at least 0.
    int32_t getIndexByTime(int32_t frame) const
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        int64_t index = static_cast<int64_t>(frame) - startTime;
        index = std::min<int64_t>(index, static_cast<int64_t>(cacheTable.size()) - 1);
        return static_cast<int32_t>(std::max<int64_t>(index, 0));
    }

protected:
    // True when the frame lies in the range; otherwise prints the caller's
    // warning, since storing it in the first or last slot would overwrite a
    // real frame.
    bool acceptsFrame(int32_t frame, const char* caller) const
    {
        bool inRange;
        int32_t start, end;
        {
            std::lock_guard<std::mutex> lock(cacheLock);
            inRange = !cacheTable.empty() && frame >= startTime && frame <= endTime;
            start = startTime;
            end = endTime;
        }
        if (!inRange) {
            std::cout << caller << " - Warning! Frame " << frame << " is outside the cache range " << start
                      << " to " << end << ", nothing stored." << std::endl;
        }
        return inRange;
    }

    // Set by a manager whose frames are large: a bake re-stores every frame of
    // the range, and refilling the records of the frames init cleared costs no
    // allocation, where fresh ones cost one per record (and page faults once
    // the allocator has handed the cleared frames back to the system).
    void setKeepsSpareFrames(bool flag)
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        keepsSpareFrames = flag;
        if (!flag)
            spareFrames.clear();
    }

    // A frame cleared by init, its records still holding their storage, to be
    // refilled and stored; empty when there is none.
    cacheFrame takeSpareFrame()
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        if (spareFrames.empty())
            return {};
        cacheFrame frame = std::move(spareFrames.back());
        spareFrames.pop_back();
        return frame;
    }

    // Puts a frame built outside the lock into its slot; the old frame is freed
    // after the lock is released.
    bool storeFrame(int32_t frame, cacheFrame&& records)
    {
        std::unique_lock<std::mutex> lock(cacheLock);
        if (cacheTable.empty() || frame < startTime || frame > endTime)
            return false;
        size_t index = static_cast<size_t>(frame - startTime);
        cacheTable[index].swap(records);
        readyFlags[index] = true;
        lock.unlock();
        return true;
    }

    // Runs fn(floor frame, ceiling frame, blend factor) under the lock when
    // both frames around `time` are stored; false (nothing run) otherwise. A
    // time before the range reads the first frame, one after it the last.
    template <class Fn>
    bool readFrames(float time, Fn&& fn)
    {
        if (!std::isfinite(time))
            return false;
        std::lock_guard<std::mutex> lock(cacheLock);
        if (readyFlags.empty())
            return false;
        const double fl = std::floor(static_cast<double>(time));
        const double ce = std::ceil(static_cast<double>(time));
        const double last = static_cast<double>(cacheTable.size()) - 1.0;
        auto slot = [&](double frame) {
            double index = std::min(frame - static_cast<double>(startTime), last);
            return static_cast<size_t>(std::max(index, 0.0));
        };
        const size_t lo = slot(fl);
        const size_t hi = slot(ce);
        if (!readyFlags[lo] || !readyFlags[hi])
            return false;
        const float a = time - std::floor(time);
        fn(cacheTable[lo], cacheTable[hi], a);
        return true;
    }

    // Runs fn(floor record, its ceiling partner, blend factor) for the record
    // of the name, under the lock; false (nothing run) when readFrames finds
    // the frames not stored or the floor frame holds no record of the name.
    template <class Fn>
    bool readRecord(float time, const std::string& name, Fn&& fn)
    {
        bool found = false;
        readFrames(time, [&](const cacheFrame& lo, const cacheFrame& hi, float a) {
            size_t k = 0;
            const Record* loRecord = findRecord(lo, name, k);
            if (!loRecord)
                return;
            found = true;
            fn(*loRecord, partnerRecord(hi, k, *loRecord), a);
        });
        return found;
    }

    // The record of the ceiling frame that goes with record k of the floor
    // frame: the one at the same position when the names agree (frames are
    // built from the same map), else the first of that name, else the floor
    // record itself. Tables filled from a file need not line up.
    static const Record& partnerRecord(const cacheFrame& hiFrame, size_t k, const Record& loRecord)
    {
        if (k < hiFrame.size() && hiFrame[k].name == loRecord.name)
            return hiFrame[k];
        for (const Record& record : hiFrame) {
            if (record.name == loRecord.name)
                return record;
        }
        return loRecord;
    }

    static const Record* findRecord(const cacheFrame& frame, const std::string& name, size_t& index)
    {
        for (size_t k = 0; k < frame.size(); ++k) {
            if (frame[k].name == name) {
                index = k;
                return &frame[k];
            }
        }
        return nullptr;
    }

    std::vector<cacheFrame> cacheTable;
    std::vector<bool> readyFlags;
    int32_t startTime = 0;
    int32_t endTime = 0;
    bool allReadyFlag = false;
    mutable std::mutex cacheLock;

private:
    bool keepsSpareFrames = false;
    std::vector<cacheFrame> spareFrames;

    // The spares stay each table's own; the choice to keep them is copied.
    void copyFrom(const meshCacheFrameTable& other)
    {
        keepsSpareFrames = other.keepsSpareFrames;
        cacheTable = other.cacheTable;
        readyFlags = other.readyFlags;
        startTime = other.startTime;
        endTime = other.endTime;
        allReadyFlag = other.allReadyFlag;
    }
};
