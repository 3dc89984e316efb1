// The checked byte file of the run: reads the input front to back, writes the outputs. The
// handle itself is unbuffered; this class buffers in blocks of kBlockBytes. Once a file is
// larger than one block it gets kDepth more, and the process's worker thread moves them between
// memory and the handle while the caller goes on with the next one.
#include "driver/File.h"

#include "RunError.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace spoolcat {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr auto kBlock = static_cast<std::int64_t>(kBlockBytes);
// Blocks of one file in the worker's hands at once: enough that the caller seldom waits when the
// worker falls behind for a moment, few enough to keep the memory small.
constexpr std::size_t kDepth = 3;
constexpr std::size_t kBlocks = kDepth + 1;

std::string Reason(int error)
{
    return error != 0 ? std::strerror(error) : "unknown error";
}

} // namespace

// One read or write between a block and the handle at a file position.
struct File::Transfer {
    std::FILE* Handle = nullptr;
    std::span<std::uint8_t> Bytes;
    std::int64_t At = 0;
    bool Write = false;
};

// What a transfer did: the bytes moved and where the handle stands after it (-1 when unknown);
// when it failed, what failed and the system's error number, taken on the thread that failed.
struct File::Outcome {
    std::size_t Done = 0;
    std::int64_t HandleAt = -1;
    const char* Failed = nullptr;
    int Error = 0;
};

// One file's transfers in the worker's hands, in the order the file handed them over: the i-th
// sits in slot i % kDepth. The worker's lock guards it, but for Taken (the file's own count) and
// the Failed flag, which the file reads without waiting.
struct File::Queue {
    std::array<Transfer, kDepth> Transfers{};
    std::array<Outcome, kDepth> Outcomes{};
    std::uint64_t Started = 0;
    std::uint64_t Finished = 0;
    std::uint64_t Taken = 0;
    std::int64_t HandleAt = -1; // where the last transfer left the handle
    bool InHand = false;        // a transfer of it runs now
    std::atomic<bool> Failed{false};
};

// The process's one I/O thread, shared by the open files: it reads the input ahead and writes
// the outputs out while the caller decodes, so the kernel's copies into and out of the page
// cache run beside the decoding on a second core, and a single extra thread does it for all
// files. Each file's transfers run in order; files take turns. A caller that has to wait for
// the thread runs waiting transfers itself meanwhile. The files that use the worker keep it
// alive; when the last one lets go, the thread ends.
class File::Worker {
public:
    // Makes the shared worker if there is none, and adds the queue to its round.
    static std::shared_ptr<Worker> Join(Queue& queue)
    {
        static std::mutex sharedMutex;
        static std::weak_ptr<Worker> shared;
        const std::lock_guard sharedLock(sharedMutex);
        std::shared_ptr<Worker> worker = shared.lock();
        if (worker == nullptr) {
            worker = std::make_shared<Worker>();
            shared = worker;
        }
        const std::lock_guard lock(worker->mutex_);
        worker->queues_.push_back(&queue);
        return worker;
    }

    Worker() : thread_([this] { Serve(); }) {}

    ~Worker()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Takes the queue out of the round; nothing of it may be left in the worker's hands.
    void Leave(Queue& queue) noexcept
    {
        const std::lock_guard lock(mutex_);
        std::erase(queues_, &queue);
        next_ = 0;
    }

    // Hands a transfer over; the queue must have a free slot (fewer than kDepth not taken).
    // handleAt is where the file has left the handle, which counts when the worker has none of
    // the file's transfers in hand.
    void Start(Queue& queue, const Transfer& transfer, std::int64_t handleAt)
    {
        {
            const std::lock_guard lock(mutex_);
            if (queue.Taken == queue.Started)
                queue.HandleAt = handleAt;
            queue.Transfers[queue.Started % kDepth] = transfer;
            ++queue.Started;
        }
        changed_.notify_all();
    }

    // Waits for the queue's oldest transfer not yet taken and takes its outcome. Rather than sit
    // idle meanwhile, the caller runs the transfers nobody has started yet itself, its own or
    // another file's: the two threads then share the work however it falls.
    Outcome Wait(Queue& queue)
    {
        std::unique_lock lock(mutex_);
        while (queue.Finished == queue.Taken) {
            if (Queue* waiting = NextQueue())
                RunOne(*waiting, lock);
            else
                changed_.wait(lock);
        }
        return queue.Outcomes[queue.Taken++ % kDepth];
    }

private:
    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (Queue* waiting = NextQueue())
                RunOne(*waiting, lock);
            else if (stopping_)
                return;
            else
                changed_.wait(lock);
        }
    }

    // Runs the queue's oldest transfer not yet run, without the lock: the queue is marked as in
    // hand meanwhile, so that its transfers run one at a time and in order on its one handle.
    void RunOne(Queue& queue, std::unique_lock<std::mutex>& lock)
    {
        queue.InHand = true;
        const std::size_t slot = queue.Finished % kDepth;
        const Transfer transfer = queue.Transfers[slot];
        const std::int64_t handleAt = queue.HandleAt;
        lock.unlock();
        const Outcome outcome = Perform(transfer, handleAt);
        lock.lock();
        queue.Outcomes[slot] = outcome;
        queue.HandleAt = outcome.HandleAt;
        if (outcome.Failed != nullptr)
            queue.Failed.store(true, std::memory_order_release);
        ++queue.Finished;
        queue.InHand = false;
        changed_.notify_all();
    }

    // The next queue in the round with a transfer waiting and none in hand, or null.
    Queue* NextQueue() noexcept
    {
        for (std::size_t i = 0; i < queues_.size(); ++i) {
            const std::size_t at = (next_ + i) % queues_.size();
            if (!queues_[at]->InHand && queues_[at]->Finished < queues_[at]->Started) {
                next_ = (at + 1) % queues_.size();
                return queues_[at];
            }
        }
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable changed_; // a transfer handed over or finished, or the end
    std::vector<Queue*> queues_;
    std::size_t next_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the members it uses are made
};

File::File() noexcept = default;

File::File(std::FILE* handle, std::string name, bool writing)
    : handle_(handle), name_(std::move(name)), writing_(writing), storage_(kBlockBytes), buffer_(storage_)
{
}

File File::OpenRead(const std::string& path)
{
    errno = 0;
    std::FILE* f = ea::platform::OpenFile(path, "rb");
    if (f == nullptr)
        throw RunError("cannot open '" + path + "': " + Reason(errno));
    std::setvbuf(f, nullptr, _IONBF, 0);
    return File(f, path, false);
}

File File::Create(const std::string& path)
{
    errno = 0;
    std::FILE* f = ea::platform::OpenFile(path, "wb");
    if (f == nullptr)
        throw RunError("cannot create '" + path + "': " + Reason(errno));
    std::setvbuf(f, nullptr, _IONBF, 0);
    return File(f, path, true);
}

// Transfers in the worker's hands go on while the file moves: they refer to the handle, to the
// queue and to the blocks' storage, and none of them changes address with the move.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)), writing_(other.writing_),
      position_(other.position_), writeLimit_(other.writeLimit_), storage_(std::move(other.storage_)),
      block_(other.block_), buffer_(std::exchange(other.buffer_, {})), bufferStart_(other.bufferStart_),
      bufferFill_(std::exchange(other.bufferFill_, 0)), handlePosition_(other.handlePosition_),
      worker_(std::move(other.worker_)), queue_(std::move(other.queue_)),
      workerFailedToStart_(other.workerFailedToStart_), aheadCount_(std::exchange(other.aheadCount_, 0)),
      aheadStart_(other.aheadStart_), failed_(std::exchange(other.failed_, nullptr)),
      failedError_(other.failedError_)
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, nullptr);
        name_ = std::move(other.name_);
        writing_ = other.writing_;
        position_ = other.position_;
        writeLimit_ = other.writeLimit_;
        storage_ = std::move(other.storage_);
        block_ = other.block_;
        buffer_ = std::exchange(other.buffer_, {});
        bufferStart_ = other.bufferStart_;
        bufferFill_ = std::exchange(other.bufferFill_, 0);
        handlePosition_ = other.handlePosition_;
        worker_ = std::move(other.worker_);
        queue_ = std::move(other.queue_);
        workerFailedToStart_ = other.workerFailedToStart_;
        aheadCount_ = std::exchange(other.aheadCount_, 0);
        aheadStart_ = other.aheadStart_;
        failed_ = std::exchange(other.failed_, nullptr);
        failedError_ = other.failedError_;
    }
    return *this;
}

File::~File()
{
    Release();
}

// Closes without throwing; what is still buffered for writing goes out if it can. The worker
// is done with the file's blocks before the handle closes.
void File::Release() noexcept
{
    if (handle_ == nullptr)
        return;
    if (writing_) {
        try {
            Flush();
        } catch (...) {
        }
    }
    Drain();
    LeaveWorker();
    std::fclose(std::exchange(handle_, nullptr));
    bufferFill_ = 0;
}

void File::Fail(const char* what, int error) const
{
    throw RunError(std::string("cannot ") + what + " '" + name_ + "': " + Reason(error));
}

// Moves the handle to the transfer's position unless it stands there, then reads or writes.
File::Outcome File::Perform(const Transfer& t, std::int64_t handleAt) noexcept
{
    if (t.At != handleAt) {
        errno = 0;
        if (!ea::platform::SeekFile(t.Handle, t.At))
            return {0, -1, "seek in", errno};
    }
    errno = 0;
    if (t.Write) {
        if (std::fwrite(t.Bytes.data(), 1, t.Bytes.size(), t.Handle) != t.Bytes.size())
            return {0, -1, "write", errno};
        return {t.Bytes.size(), t.At + static_cast<std::int64_t>(t.Bytes.size())};
    }
    const std::size_t got = std::fread(t.Bytes.data(), 1, t.Bytes.size(), t.Handle);
    if (got < t.Bytes.size() && std::ferror(t.Handle) != 0)
        return {0, -1, "read", errno};
    return {got, t.At + static_cast<std::int64_t>(got)};
}

std::span<std::uint8_t> File::Block(std::size_t index) noexcept
{
    return std::span(storage_).subspan(index * kBlockBytes, kBlockBytes);
}

// The extra blocks and a place in the worker's round, made once. Where no thread can be started
// the file does its transfers itself, with its one block.
bool File::StartWorker() noexcept
{
    if (queue_ != nullptr)
        return true;
    if (workerFailedToStart_)
        return false;
    try {
        storage_.resize(kBlocks * kBlockBytes);
        buffer_ = Block(block_);
        auto queue = std::make_unique<Queue>();
        worker_ = Worker::Join(*queue);
        queue_ = std::move(queue);
    } catch (const std::system_error&) {
        workerFailedToStart_ = true;
    } catch (const std::bad_alloc&) {
        workerFailedToStart_ = true;
    }
    buffer_ = Block(block_);
    return queue_ != nullptr;
}

// Transfers handed over whose outcome the file has not taken yet.
std::size_t File::Pending() const noexcept
{
    return queue_ != nullptr ? static_cast<std::size_t>(queue_->Started - queue_->Taken) : 0;
}

// Waits for every transfer in the worker's hands: afterwards the handle is the file's own again.
// A failed block write is kept; blocks read ahead are dropped (a failure among them shows again
// when the file reads there itself).
void File::SettleAll()
{
    while (Pending() > 0) {
        const Outcome outcome = worker_->Wait(*queue_);
        handlePosition_ = outcome.HandleAt;
        if (writing_)
            KeepFailure(outcome);
    }
    aheadCount_ = 0;
}

// SettleAll for the way out, where only the waiting counts.
void File::Drain() noexcept
{
    while (Pending() > 0)
        worker_->Wait(*queue_);
    aheadCount_ = 0;
}

void File::LeaveWorker() noexcept
{
    if (queue_ == nullptr)
        return;
    worker_->Leave(*queue_);
    queue_.reset();
    worker_.reset();
}

std::size_t File::ReadFromHandle(std::span<std::uint8_t> into)
{
    SettleAll();
    const Outcome outcome = Perform({handle_, into, position_, false}, handlePosition_);
    handlePosition_ = outcome.HandleAt;
    if (outcome.Failed != nullptr)
        Fail(outcome.Failed, outcome.Error);
    return outcome.Done;
}

// While the buffer holds a whole block, the blocks after it are read ahead into the free ones; a
// block cut short ended the file.
void File::StartReadAhead()
{
    if (bufferFill_ < kBlockBytes || !StartWorker())
        return;
    if (aheadCount_ == 0)
        aheadStart_ = bufferStart_ + kBlock;
    while (aheadCount_ < kDepth) {
        const std::span<std::uint8_t> block = Block((block_ + 1 + aheadCount_) % kBlocks);
        const std::int64_t at = aheadStart_ + static_cast<std::int64_t>(aheadCount_) * kBlock;
        worker_->Start(*queue_, {handle_, block, at, false}, handlePosition_);
        ++aheadCount_;
    }
}

// When the reader has come to the first block read ahead, it becomes the buffer and the block
// it leaves is read ahead in turn. Any other position drops the blocks read ahead.
bool File::TakeReadAhead()
{
    if (aheadCount_ == 0)
        return false;
    if (position_ != aheadStart_) {
        SettleAll();
        return false;
    }
    const Outcome outcome = worker_->Wait(*queue_);
    handlePosition_ = outcome.HandleAt;
    --aheadCount_;
    if (outcome.Failed != nullptr) {
        SettleAll();
        return false;
    }
    block_ = (block_ + 1) % kBlocks;
    buffer_ = Block(block_);
    bufferStart_ = aheadStart_;
    bufferFill_ = outcome.Done;
    aheadStart_ += kBlock;
    StartReadAhead();
    return true;
}

// Reads the block at the position into the buffer, and the blocks after it ahead.
void File::FillBuffer()
{
    bufferFill_ = 0;
    bufferStart_ = position_;
    bufferFill_ = ReadFromHandle(buffer_);
    StartReadAhead();
}

std::size_t File::Read(std::span<std::uint8_t> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        if (position_ >= bufferStart_ && position_ < bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            const auto from = static_cast<std::size_t>(position_ - bufferStart_);
            const std::size_t n = std::min(into.size() - done, bufferFill_ - from);
            std::memcpy(into.data() + done, buffer_.data() + from, n);
            done += n;
            position_ += static_cast<std::int64_t>(n);
            continue;
        }
        if (TakeReadAhead()) {
            if (bufferFill_ == 0)
                break; // the end of the file
            continue;
        }
        const std::span<std::uint8_t> rest = into.subspan(done);
        if (rest.size() >= kBlockBytes) {
            // A long read goes straight to its destination.
            const std::size_t got = ReadFromHandle(rest);
            position_ += static_cast<std::int64_t>(got);
            return done + got;
        }
        FillBuffer();
        if (bufferFill_ == 0)
            break; // the end of the file
    }
    return done;
}

std::span<const std::uint8_t> File::ReadInPlace(std::size_t n)
{
    if (writing_ || n > kBlockBytes)
        return {};
    if ((position_ < bufferStart_ || position_ >= bufferStart_ + static_cast<std::int64_t>(bufferFill_)) &&
        !TakeReadAhead())
        FillBuffer();
    if (position_ < bufferStart_ || position_ - bufferStart_ > static_cast<std::int64_t>(bufferFill_) ||
        n > bufferFill_ - static_cast<std::size_t>(position_ - bufferStart_))
        return {};
    const auto from = static_cast<std::size_t>(position_ - bufferStart_);
    position_ += static_cast<std::int64_t>(n);
    return buffer_.subspan(from, n);
}

void File::KeepFailure(const Outcome& outcome) noexcept
{
    if (outcome.Failed != nullptr && failed_ == nullptr) {
        failed_ = outcome.Failed;
        failedError_ = outcome.Error;
    }
}

// Throws the kept failure of a block write, also one the worker has only just met.
void File::ThrowIfWriteFailed()
{
    if (queue_ != nullptr && queue_->Failed.load(std::memory_order_acquire))
        SettleAll();
    if (failed_ != nullptr)
        Fail(failed_, failedError_);
}

// Writes the buffered bytes out on the calling thread, after those in the worker's hands.
void File::WriteBuffer()
{
    SettleAll();
    ThrowIfWriteFailed();
    if (bufferFill_ == 0)
        return;
    const Outcome outcome = Perform({handle_, buffer_.first(bufferFill_), bufferStart_, true}, handlePosition_);
    handlePosition_ = outcome.HandleAt;
    KeepFailure(outcome);
    ThrowIfWriteFailed();
    bufferStart_ += static_cast<std::int64_t>(bufferFill_);
    bufferFill_ = 0;
}

// Hands the buffered bytes to the worker and goes on in the next block. The worker writes a
// file's blocks in the order they were handed over, so a patch handed over after the block it
// patches lands on it.
void File::HandOver()
{
    if (bufferFill_ == 0)
        return;
    if (!StartWorker()) {
        WriteBuffer();
        return;
    }
    if (Pending() == kDepth) {
        // The next block is the oldest in the worker's hands.
        const Outcome outcome = worker_->Wait(*queue_);
        handlePosition_ = outcome.HandleAt;
        KeepFailure(outcome);
    }
    ThrowIfWriteFailed();
    worker_->Start(*queue_, {handle_, buffer_.first(bufferFill_), bufferStart_, true}, handlePosition_);
    block_ = (block_ + 1) % kBlocks;
    buffer_ = Block(block_);
    bufferStart_ += static_cast<std::int64_t>(bufferFill_);
    bufferFill_ = 0;
}

void File::Write(std::span<const std::uint8_t> bytes)
{
    ThrowIfWriteFailed();
    if (static_cast<std::int64_t>(bytes.size()) > writeLimit_ - position_)
        throw RunError("cannot write '" + name_ + "': the file would pass its size limit of " +
                       std::to_string(writeLimit_) + " bytes");
    while (!bytes.empty()) {
        // The buffer holds the bytes from bufferStart_ up to at most the next block boundary;
        // a write that does not continue or overwrite them starts a new buffer.
        if (position_ < bufferStart_ || position_ > bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            HandOver();
            bufferStart_ = position_;
        }
        const std::int64_t blockEnd = (bufferStart_ / kBlock + 1) * kBlock;
        const auto at = static_cast<std::size_t>(position_ - bufferStart_);
        const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(blockEnd - position_));
        std::memcpy(buffer_.data() + at, bytes.data(), n);
        bufferFill_ = std::max(bufferFill_, at + n);
        position_ += static_cast<std::int64_t>(n);
        bytes = bytes.subspan(n);
        if (bufferStart_ + static_cast<std::int64_t>(bufferFill_) == blockEnd)
            HandOver();
    }
}

void File::Flush()
{
    if (writing_)
        WriteBuffer();
}

// The handle moves only when bytes are read or written there.
void File::Seek(std::int64_t position)
{
    if (writing_)
        ThrowIfWriteFailed();
    if (position < 0)
        Fail("seek in", EINVAL);
    position_ = position;
}

std::int64_t File::Size()
{
    Flush();
    SettleAll();
    errno = 0;
    const std::int64_t size = ea::platform::FileLength(handle_);
    handlePosition_ = size;
    if (size < 0)
        Fail("find the size of", errno);
    return size;
}

void File::Close()
{
    if (handle_ == nullptr)
        return;
    if (writing_) {
        try {
            Flush();
        } catch (...) {
            Release();
            throw;
        }
    }
    Drain();
    LeaveWorker();
    errno = 0;
    const bool closed = std::fclose(std::exchange(handle_, nullptr)) == 0;
    const int error = errno;
    storage_ = {};
    buffer_ = {};
    if (!closed)
        Fail("write", error);
}

} // namespace spoolcat
