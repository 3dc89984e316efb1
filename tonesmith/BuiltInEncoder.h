// Tonesmith's own encoder, used when sx.exe is not there: a sound file to an EA audio stream file
// (GSTR header, EA-XA, chunks paced at 25 frames per second) on a worker thread, so that the
// window stays responsive. It reports progress and its end as signals in the window's thread.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

class BuiltInEncoder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~BuiltInEncoder() override = default;

    // Starts coding input into output; returns false (and starts nothing) while a run is busy.
    virtual bool Start(const QString& input, const QString& output) = 0;
    virtual bool Busy() const = 0;

signals:
    void Progress(int percent);
    // ok: the output is complete; message: what was made, or why nothing was.
    void Finished(bool ok, const QString& message);
};

// The real one: ea::sound::EncodeSoundFile on a QThread. Destroying it while a run is busy stops
// the run (its output is not left behind) and waits for the thread.
class ThreadEncoder final : public BuiltInEncoder {
    Q_OBJECT

public:
    explicit ThreadEncoder(QObject* parent = nullptr);
    ~ThreadEncoder() override;

    bool Start(const QString& input, const QString& output) override;
    bool Busy() const override { return worker_ != nullptr; }

private:
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
};
