// Tonesmith's own encoder as the window sees it, used when sx.exe is not there: a sound file to an
// EA audio stream file (EA-XA, or EA Layer III where the build has it), run without blocking the
// window, reporting its progress and its end as signals in the window's thread. ThreadEncoder is
// the real one.
#pragma once

#include <QObject>
#include <QString>

class BuiltInEncoder : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~BuiltInEncoder() override = default;

    // Starts coding input into output; returns false (and starts nothing) while a run is busy.
    virtual bool Start(const QString& input, const QString& output) = 0;
    virtual bool Busy() const = 0;

    // Whether this encoder writes EA Layer III (codec 23).
    virtual bool CanLayer3() const { return false; }
    // The codec of the runs started from now on: 10 EA-XA (the default) or 23 EA Layer III at
    // the sound's default bit rate.
    void SetCodec(int codec) { codec_ = codec; }
    int Codec() const { return codec_; }

signals:
    void Progress(int percent);
    // ok: the output is complete; message: what was made, or why nothing was.
    void Finished(bool ok, const QString& message);

private:
    int codec_ = 10;
};
