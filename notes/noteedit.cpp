/*
 * Edits one note in a frameless, stay-on-top dialog. The dialog's own text box starts as a copy of
 * the caller's note_memo, and the text goes back into note_memo only when the user confirms. The
 * settings button runs whatever opener set_editor_settings_opener registered, then reapplies the
 * note font from app_settings. show_noteedit runs the dialog modally and returns 1 on confirm and
 * 0 otherwise.
 */
#include "notes/noteedit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>

#include "notes/formshape.h"
#include "notes/noteops.h"
#include "storage/settings.h"
#include "ui_frm_noteedit.h"
#include "uikit/messagebox.h"
#include "uikit/modal.h"
#include "uikit/notefont.h"
#include "uikit/style.h"

namespace notes {

namespace {

const QColor sheet_yellow(0xFF, 0xFF, 0xB0);

// The opener is empty until one is registered, and Button3Click checks for that before calling it.
EditorSettingsOpener& settings_opener()
{
    static EditorSettingsOpener instance;
    return instance;
}

void paint_on_sheet(QWidget* label, const QColor& text)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, sheet_yellow);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
    label->setFont(uikit::point_font("微软雅黑", 9));
}

// The centre of the screen the owner is on, or of the primary screen.
QPoint screen_centre(QWidget* owner)
{
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the centre is (0, 0).
    return screen ? screen->geometry().center() : QPoint();
}

}  // namespace

void apply_note_font(QPlainTextEdit* memo, const Settings& settings)
{
    uikit::apply_note_font(memo, settings.note_fontname, settings.note_fontcolor, settings.note_fontsize);
}

void set_editor_settings_opener(EditorSettingsOpener open) { settings_opener() = std::move(open); }

NoteEditor::NoteEditor(const QString& date_text, const QString& title_text, QPlainTextEdit* note_memo, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::frm_noteedit>()),
      note_memo_(note_memo)
{
    ui->setupUi(this);
    setFont(uikit::program_font());
    setFixedSize(size());
    setWindowTitle(title_text);
    ui->RzFormShape1->set_picture(notepad_picture());
    paint_on_sheet(ui->Label2, uikit::colour::grey);
    paint_on_sheet(ui->Label1, uikit::colour::red);
    ui->Memo1->setFont(uikit::point_font("微软雅黑", 9));
    uikit::set_base_colour(ui->Memo1, sheet_yellow);

    ui->Memo1->setPlainText(memo_text(note_memo));
    ui->Label1->setText(date_text);
    ui->Label2->setText(title_text);
    // This follows the fixed font set on Memo1 above, so the user's note font, colour and size are
    // what show.
    apply_note_font(ui->Memo1, app_settings);

    connect(ui->Button1, &QPushButton::clicked, this, &NoteEditor::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &NoteEditor::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &NoteEditor::Button3Click);
    // Ctrl+Enter confirms without leaving the text; Enter alone is a line
    // break in it.
    for (const QKeyCombination keys :
         {Qt::ControlModifier | Qt::Key_Return, Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this, &NoteEditor::Button1Click);

    // For example, a 1920 x 1080 screen has its centre at (959, 539), and a 400 x 300 dialog has
    // its centre at (199, 149), so the dialog goes to (760, 390).
    move(screen_centre(owner) - rect().center());
    ui->Memo1->setFocus();
}

NoteEditor::~NoteEditor() = default;

void NoteEditor::Button1Click()
{
    // Confirming is the only way the edited text reaches the caller's note.
    note_memo_->setPlainText(memo_text(ui->Memo1));
    accept();
}

void NoteEditor::Button2Click() { reject(); }

void NoteEditor::Button3Click()
{
    if (settings_opener())
        settings_opener()(this);
    // Reapplied after the opener returns, since the settings may have changed the note font.
    apply_note_font(ui->Memo1, app_settings);
}

// Escape closes as "取消" does; what was typed is thrown away only when
// the user says so.
void NoteEditor::keyPressEvent(QKeyEvent* event)
{
    if (!event->matches(QKeySequence::Cancel)) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // The comparison is against the caller's note, which has not been changed while the dialog is
    // open.
    const bool changed = memo_text(ui->Memo1) != memo_text(note_memo_);
    if (!changed || uikit::message_box(this, QStringLiteral("记事已修改，放弃修改并关闭吗？"), {},
                                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        reject();
}

int show_noteedit(const QString& date_text, const QString& title_text, QPlainTextEdit* note_memo, QWidget* owner)
{
    NoteEditor editor(date_text, title_text, note_memo, owner);
    // Any result other than Accepted, including Escape and the close button, counts as 0.
    return uikit::show_modal_as_is(editor, owner) == QDialog::Accepted ? 1 : 0;
}

}  // namespace notes
