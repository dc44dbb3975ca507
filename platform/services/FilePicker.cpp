/*
 * Lets the user choose a file in one of two ways. One is Qt's non-native file dialog, filtered to
 * the readable audio and movie extensions. The other is a list dialog of the audio files in the
 * music folder. An installed responder replaces both. pick wraps the caller's answer so it is
 * posted to the main thread and skipped once context is gone. Both dialogs go through openDialog,
 * which deletes the dialog when it closes and turns accept or reject into one answer.
 */
#include "platform/services/FilePicker.h"

#include "platform/core/FileOps.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/media/MediaFormats.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace {

// Empty by default; while it is empty, pick shows the real dialogs.
FilePicker::Responder installedResponder;

QStringList patternsOf(const std::vector<std::string_view> &extensions)
{
    QStringList patterns;
    for (std::string_view extension : extensions)
        patterns << "*." + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
    return patterns;
}

// Built once, when the program starts, from the MediaFormats lists.
const QStringList audioPatterns = patternsOf(MediaFormats::readableAudioExtensions());
const QStringList videoPatterns = patternsOf(MediaFormats::readableMovieExtensions());

bool isAudioName(const std::string &name)
{
    const QString file = QString::fromStdString(name);
    return std::any_of(audioPatterns.begin(), audioPatterns.end(), [&](const QString &pattern) {
        // mid(1) drops the "*", so "*.ext" matches any name ending in ".ext" in any case, such as
        // "Song.EXT".
        return file.endsWith(pattern.mid(1), Qt::CaseInsensitive);
    });
}

std::string musicFolder()
{
    // The variable is used only when set and non-empty. An empty value falls back to the standard
    // music location.
    if (const char *dir = std::getenv("VOICEREC_MUSIC_DIR"); dir && *dir)
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString();
}

// Opens the dialog without a nested loop; its answer arrives once, when it closes.
void openDialog(QDialog *dialog, std::function<std::optional<std::string>()> chosen, FilePicker::Answer answer)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished is emitted before the delete-on-close deletion, so chosen can still read the
    // dialog's widgets.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, answer](int result) {
        answer(result == QDialog::Accepted ? chosen() : std::nullopt);
    });
    // open() shows the dialog window-modal and returns at once, unlike exec().
    dialog->open();
}

void showDocumentPicker(QWidget *parent, FilePicker::Answer answer)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Audio and video (%1)").arg((audioPatterns + videoPatterns).join(' ')));
    openDialog(dialog, [dialog]() -> std::optional<std::string> {
        const QStringList files = dialog->selectedFiles();
        if (files.isEmpty())
            return std::nullopt;
        // ExistingFile mode allows a single selection, so the front entry is the choice.
        return files.front().toStdString();
    }, std::move(answer));
}

void showMediaLibrary(QWidget *parent, FilePicker::Answer answer)
{
    auto *dialog = new QDialog(parent);
    auto *list = new QListWidget(dialog);
    for (const std::string &path : FilePicker::musicLibrary()) {
        // The list shows the name without its last extension ("a.b.ext" becomes "a.b"), and the
        // full path is kept in UserRole.
        auto *item = new QListWidgetItem(QFileInfo(QString::fromStdString(path)).completeBaseName(), list);
        item->setData(Qt::UserRole, QString::fromStdString(path));
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Activating an item, by double-click or Enter, accepts the dialog just as OK does.
    QObject::connect(list, &QListWidget::itemActivated, dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    openDialog(dialog, [list]() -> std::optional<std::string> {
        // OK with no current item answers nothing, the same as cancelling.
        if (!list->currentItem())
            return std::nullopt;
        return list->currentItem()->data(Qt::UserRole).toString().toStdString();
    }, std::move(answer));
}

} // namespace

void FilePicker::pick(Kind kind, QWidget *parent, QObject *context, Answer answer)
{
    // The QPointer turns null once context is destroyed. A null context leaves it null from the
    // start, so answer then never runs.
    QPointer<QObject> guard(context);
    Answer queued = [guard, answer = std::move(answer)](std::optional<std::string> path) {
        // Posted even when a responder answers at once, so answer never runs inside pick itself.
        MainThread::post([guard, answer, path] {
            if (guard)
                answer(path);
        });
    };
    if (installedResponder)
        installedResponder(kind, std::move(queued));
    else if (kind == Kind::Document)
        showDocumentPicker(parent, std::move(queued));
    else
        showMediaLibrary(parent, std::move(queued));
}

void FilePicker::setResponder(Responder responder)
{
    installedResponder = std::move(responder);
}

std::vector<std::string> FilePicker::musicLibrary()
{
    const std::string folder = musicFolder();
    std::vector<std::string> paths;
    // Only the folder's top level is listed. Directories are skipped even when their names end in
    // an audio extension. The full paths are then sorted by plain string order.
    for (const std::string &name : FileOps::listDirectory(folder))
        if (isAudioName(name) && !FileOps::isDirectory(Paths::join(folder, name)))
            paths.push_back(Paths::join(folder, name));
    std::sort(paths.begin(), paths.end());
    return paths;
}
