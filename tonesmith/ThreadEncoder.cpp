// The built-in encoder's worker thread: one run at a time, its reports queued to the window.
#include "ThreadEncoder.h"

#include "sound/SoundToStream.h"

#include <QThread>

#include <exception>

namespace {

// Thrown from the progress callback to end a run early; the output is then not committed.
struct Stopped {};

} // namespace

ThreadEncoder::ThreadEncoder(QObject* parent) : BuiltInEncoder(parent) {}

ThreadEncoder::~ThreadEncoder()
{
    // The stop flag makes the next progress callback throw Stopped, so wait returns once the
    // encoder unwinds, and a stopped run posts no Finished call.
    if (worker_ != nullptr) {
        stop_->store(true);
        worker_->wait();
        delete worker_;
    }
}

bool ThreadEncoder::CanLayer3() const { return ea::sound::HaveLayer3Encoder(); }

bool ThreadEncoder::Start(const QString& input, const QString& output)
{
    // A second Start while worker_ is set returns false and leaves the running job alone.
    if (worker_ != nullptr)
        return false;
    ea::sound::EncodeJob job;
    job.Input = input.toStdString();
    job.Output = output.toStdString();
    // Any codec other than the MPEG one is encoded as EA-XA.
    job.Stream.Codec = Codec() == ea::kCodecMpeg ? ea::kCodecMpeg : ea::kCodecEAXA;
    // The worker captures its own reference to the flag, so the flag stays alive for it even if
    // stop_ is later replaced.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    worker_ = QThread::create([this, job, stop] {
        bool ok = false;
        QString message;
        try {
            // With -1, the first callback always reports; after that, only a change in the whole
            // percent does, for example 512 of 2048 gives 25 and a total of 0 gives 100.
            int shown = -1;
            const auto summary = ea::sound::EncodeSoundFile(job, [&](std::uint64_t done, std::uint64_t total) {
                if (stop->load())
                    throw Stopped{};
                const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
                if (percent != shown) {
                    shown = percent;
                    // Progress is emitted on this object's thread by queueing the call, not
                    // directly from the worker.
                    QMetaObject::invokeMethod(this, [this, percent] { emit Progress(percent); }, Qt::QueuedConnection);
                }
            });
            ok = true;
            message = QStringLiteral("Created %1: %2 channel(s), %3 Hz, %4 s.")
                          .arg(QString::fromStdString(job.Output))
                          .arg(summary.Channels)
                          .arg(summary.SampleRate)
                          .arg(static_cast<double>(summary.Samples) / summary.SampleRate, 0, 'f', 2);
        } catch (const Stopped&) {
            return; // the window is going away: nobody to tell
        } catch (const std::exception& e) {
            message = QStringLiteral("Could not create %1: %2").arg(QString::fromStdString(job.Output), QString::fromUtf8(e.what()));
        }
        QMetaObject::invokeMethod(
            this,
            [this, ok, message] {
                // This runs on this object's thread once the worker has posted it. wait covers the
                // rest of the thread's exit before deleteLater, and clearing worker_ makes Busy
                // false before Finished lets the window start another run.
                worker_->wait();
                worker_->deleteLater();
                worker_ = nullptr;
                emit Finished(ok, message);
            },
            Qt::QueuedConnection);
    });
    worker_->start();
    return true;
}
