// The built-in encoder on a worker thread: ea::sound::EncodeSoundFile (GSTR header, EA-XA or EA
// Layer III, chunks paced at 25 frames per second) on a QThread, so that the window stays responsive. Built only
// where the sound-file input is.
#pragma once

#include "BuiltInEncoder.h"

#include <atomic>
#include <memory>

class QThread;

// Destroying it while a run is busy stops the run (its output is not left behind) and waits for
// the thread.
class ThreadEncoder final : public BuiltInEncoder {
    Q_OBJECT

public:
    explicit ThreadEncoder(QObject* parent = nullptr);
    ~ThreadEncoder() override;

    bool Start(const QString& input, const QString& output) override;
    bool Busy() const override { return worker_ != nullptr; }
    bool CanLayer3() const override;

private:
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
};
