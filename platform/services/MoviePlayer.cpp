/*
 * Builds movie players from an installed factory, or else as Qt Multimedia players that own their
 * audio output and video widget. A player ends exactly once in finish(), whether through end of
 * media, invalid media, an error or stop(). After that it reports Stopped and ignores play() and
 * pause(). chooseBackend() names ffmpeg unless the environment already names a backend.
 */
#include "platform/services/MoviePlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace {

// Once set, create() uses this instead of QtMoviePlayer; an empty factory restores the default.
MoviePlayer::Factory installedFactory;

// The player on Qt Multimedia: the file's sound goes to the default audio output.
class QtMoviePlayer : public MoviePlayer {
public:
    explicit QtMoviePlayer(const std::string &path)
    {
        // Without an audio output the media backend cannot build its pipeline (and may crash
        // trying): such a player finishes as soon as it is asked to play.
        if (QMediaDevices::audioOutputs().isEmpty())
            return;
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
        view_ = new QVideoWidget;
        // Mouse clicks pass through the video to the widgets beneath it.
        view_->setAttribute(Qt::WA_TransparentForMouseEvents);
        player_->setVideoOutput(view_.data());
        connect(player_.get(), &QMediaPlayer::hasVideoChanged, this, &MoviePlayer::hasVideoChanged);
        // Qt state changes are forwarded only until finish(); the Stopped that player_->stop()
        // causes inside finish() is swallowed, so it is not reported twice.
        connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, [this] { stateChanged(); });
        connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                finish();
        });
        connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this] { finish(); });
        player_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    }

    void play() override
    {
        // With no player there is nothing to play; the finish is queued so that playbackDidFinish
        // arrives after play() returns, not inside it.
        if (!player_)
            QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        else if (!finished_)
            player_->play();
    }

    void pause() override
    {
        if (player_ && !finished_)
            player_->pause();
    }

    void stop() override { finish(); }

    ~QtMoviePlayer() override
    {
        // The player is detached from the widget before the widget is deleted; player_ and output_
        // are destroyed only after this body runs.
        if (player_)
            player_->setVideoOutput(nullptr);
        delete view_.data(); // gone already when the screen holding it went first
    }

    QWidget *view() override { return view_.data(); }
    bool hasVideo() const override { return player_ && player_->hasVideo(); }

    State playbackState() const override
    {
        // After finish(), Qt's state is ignored; any other Qt state, StoppedState included, maps
        // to Stopped.
        if (finished_ || !player_)
            return State::Stopped;
        switch (player_->playbackState()) {
        case QMediaPlayer::PlayingState:
            return State::Playing;
        case QMediaPlayer::PausedState:
            return State::Paused;
        default:
            return State::Stopped;
        }
    }

private:
    void stateChanged()
    {
        if (!finished_)
            emit playbackStateDidChange();
    }

    void finish()
    {
        // The end of media, an error and stop() may all arrive, but only the first emits the two
        // signals.
        if (finished_)
            return;
        finished_ = true;
        if (player_)
            player_->stop();
        emit playbackStateDidChange();
        emit playbackDidFinish();
    }

    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    QPointer<QVideoWidget> view_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<MoviePlayer> MoviePlayer::create(const std::string &path)
{
    if (installedFactory)
        return installedFactory(path);
    return std::make_unique<QtMoviePlayer>(path);
}

void MoviePlayer::setFactory(Factory factory)
{
    installedFactory = std::move(factory);
}

void MoviePlayer::chooseBackend()
{
    // Applies only when the variable is unset or empty, so a backend named in the environment
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}
