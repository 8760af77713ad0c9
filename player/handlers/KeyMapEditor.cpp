#include "player/handlers/KeyMapEditor.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/forms/Accessible.h"
#include "platform/forms/Twips.h"
#include "platform/keypositions/KeyCodes.h"
#include "platform/keypositions/KeyPositions.h"
#include "player/handlers/Expression.h"
#include "player/handlers/KeyLabels.h"
#include "player/handlers/KeyMaps.h"
#include "player/handlers/Keyboard.h"
#include "player/handlers/MouseKeys.h"
#include "player/resources/PLDescription.h"
#include "player/window/PL.h"

namespace vornic {

namespace {

using forms::TwipsRect;

// Over the panel's controls, above the on-screen keyboard (which starts at 1995 twips); the
// places of its own controls are from its top-left corner.
// The buttons beside the list, so that the line of the file has the whole width below them.
constexpr TwipsRect kPanel{825, 45, 5400, 1890};
constexpr TwipsRect kTitle{120, 60, 5160, 240};
constexpr TwipsRect kPrompt{120, 330, 5160, 510};
constexpr TwipsRect kControls{120, 900, 3000, 330};
constexpr TwipsRect kSave{3300, 900, 900, 330};
constexpr TwipsRect kCancel{4320, 900, 900, 330};
constexpr TwipsRect kFile{120, 1320, 5160, 480};

// On-screen keys that can light are 0 to 29; a map may name higher ones, such as key 35, and those
// light nothing.
constexpr int kIndicators = 30;
constexpr std::array<const char*, 12> kPitchNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};

// The list's entries carry what they choose: a control and its button as control * 16 +
// argument; an on-screen key as kOnScreenKey - index; and these two.
constexpr int kNoChoice = -1;
constexpr int kNothing = -2;
constexpr int kOnScreenKey = -100;

QString ActionInWords(const std::optional<KeyAction>& action) {
    if (!action) return QStringLiteral("nothing");
    switch (action->kind) {
        case KeyAction::Kind::Nothing:
            return QStringLiteral("nothing");
        case KeyAction::Kind::Key:
            return QStringLiteral("on-screen key %1 (%2)")
                .arg(action->index)
                .arg(QString::fromLatin1(kPitchNames[static_cast<size_t>(action->index % 12)]));
        case KeyAction::Kind::Note:
        case KeyAction::Kind::Chord: {
            QStringList notes;
            for (uint8_t note : action->notes) notes << QString::number(note);
            return (action->kind == KeyAction::Kind::Note ? QStringLiteral("note ")
                                                          : QStringLiteral("the chord ")) +
                   notes.join(QLatin1Char(' '));
        }
        case KeyAction::Kind::Control: {
            const ControlName* name = ControlNameOf(action->control);
            if (!name) return {};
            QString caption = QString::fromUtf8(name->caption.data(),
                                                static_cast<qsizetype>(name->caption.size()));
            caption += QString::fromStdString(ControlNumbersText(*name, *action));
            return caption;
        }
    }
    return {};
}

// What a key does in a map that does not name it: the expression control it runs, if any.
std::optional<KeyAction> DefaultOf(int16_t keyCode) {
    for (const ExpressionKey& key : ExpressionKeys())
        if (key.keyCode == keyCode)
            return KeyAction::Control(static_cast<ControlAction>(
                static_cast<int>(ControlAction::BendUp) + static_cast<int>(key.control)));
    return std::nullopt;
}

}  // namespace

KeyMapEditor::KeyMapEditor(Parts parts) : p_(parts) {}

// view_ is a QPointer, so when the window was destroyed first and took the panel with it, the
// pointer is null and the delete has no effect.
KeyMapEditor::~KeyMapEditor() {
    // The view belongs to the window, which may outlive this part.
    delete view_;
}

bool KeyMapEditor::IsOpen() const {
    return open_;
}

QWidget* KeyMapEditor::View() const {
    return view_;
}

void KeyMapEditor::Open() {
    if (open_) return;
    const KeyMap& inUse = p_.keyboard.MapInUse();
    KeyMapLoad load = p_.keyMaps.Load(inUse.id);
    // The file as it is now; where it cannot be used, the map that plays (and every line of the
    // file still stays when it is saved).
    map_ = load.map ? std::move(*load.map) : inUse;
    originalText_ = std::move(load.text);
    chosen_.reset();
    message_.clear();
    changed_ = false;
    open_ = true;
    p_.keyboard.Capture([this](int16_t keyCode, int16_t shift) { KeyPressed(keyCode, shift); });
    p_.mouseKeys.Capture([this](int index) { OnScreenKeyClicked(index); });
    p_.keyLabels.ShowMap(&map_);
    LightChosenKey();
    said_.clear();
    Show();
    if (p_.pl.Picture1) p_.pl.Picture1->installEventFilter(this);
    p_.keyboard.AllowFocusIn(view_);
}

void KeyMapEditor::Close() {
    open_ = false;
    chosen_.reset();
    if (p_.pl.Picture1) {
        p_.pl.Picture1->removeEventFilter(this);
        p_.pl.Picture1->SetFocus();
    }
    p_.keyboard.AllowFocusIn(nullptr);
    p_.keyboard.Capture({});
    p_.mouseKeys.Capture({});
    p_.keyLabels.ShowMap(nullptr);
    LightChosenKey();
    if (view_) view_->hide();
}

void KeyMapEditor::KeyPressed(int16_t keyCode, int16_t shift) {
    if (!open_) return;
    constexpr int16_t kShift = 1;
    if (keyCode == keyboard::vk::kEscape && !(shift & kShift)) {
        Cancel();
        return;
    }
    if (keyboard::NameOfKeyCode(keyCode).empty()) return;
    chosen_ = keyCode;
    message_.clear();
    LightChosenKey();
    Show();
}

void KeyMapEditor::OnScreenKeyClicked(int index) {
    if (!open_) return;
    if (!chosen_) {
        // The space at the end matters, because Prompt puts its own sentence directly after the
        // message.
        message_ = QStringLiteral("First press the computer key that should play it. ");
        Show();
        return;
    }
    Assign(KeyAction::OnScreenKey(static_cast<int16_t>(index)));
}

void KeyMapEditor::ControlChosen(ControlAction control, int16_t argument) {
    if (open_ && chosen_) Assign(KeyAction::Control(control, argument));
}

void KeyMapEditor::PlaysNothing() {
    if (!open_ || !chosen_) return;
    // A key that runs a control of its own where the map is silent, or that the file names,
    // gets the word; any other key is simply left out.
    if (DefaultOf(*chosen_) || ReadKeyMap(originalText_).map.Find(*chosen_))
        Assign(KeyAction::Nothing());
    else
        Assign(std::nullopt);
}

void KeyMapEditor::Assign(std::optional<KeyAction> action) {
    map_.Set(*chosen_, std::move(action));
    changed_ = true;
    message_.clear();
    p_.keyLabels.Refresh();
    LightChosenKey();
    Show();
}

bool KeyMapEditor::Save() {
    if (!open_) return false;
    // Nothing changed: nothing is written (a map that came with the program gets no copy).
    if (!changed_) {
        Close();
        forms::Announce(&p_.pl, QStringLiteral("Key map editor closed, nothing changed"));
        return true;
    }
    const std::string why = p_.keyMaps.Save(map_, originalText_);
    if (!why.empty()) {
        p_.boxes.Show("Unable to save the key map \"" + map_.name + "\":\n" + why, "Vornic",
                      MsgIcon::Stop);
        return false;
    }
    Close();
    forms::Announce(&p_.pl,
                    QStringLiteral("Key map %1 saved").arg(QString::fromStdString(map_.name)));
    return true;
}

void KeyMapEditor::Cancel() {
    if (!open_) return;
    Close();
    forms::Announce(&p_.pl, QStringLiteral("Key map editor closed, nothing changed"));
}

// From the keyboard: Tab on the keys goes to the panel (the list, or Save while no key is
// chosen), Shift+Tab takes Tab as the key to change; Esc anywhere in the panel closes it; an arrow
// on the closed list opens it, so that stepping through it chooses nothing until Return.
bool KeyMapEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !open_) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Tab itself (the arpeggiator's key) is changed with Shift+Tab, as Esc is with Shift+Esc.
    if (watched == p_.pl.Picture1 && key->key() == Qt::Key_Backtab) {
        KeyPressed(keyboard::vk::kTab);
        return true;
    }
    if (watched == p_.pl.Picture1 && key->key() == Qt::Key_Tab) {
        if (controls_->isEnabled())
            controls_->setFocus(Qt::TabFocusReason);
        else
            save_->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == view_ && key->key() == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    if (watched == controls_ && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        !(key->modifiers() & Qt::AltModifier)) {
        controls_->showPopup();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KeyMapEditor::Choose(int row) {
    const int code = controls_->itemData(row).toInt();
    controls_->setCurrentIndex(0);
    if (code == kNoChoice) return;
    if (code == kNothing)
        PlaysNothing();
    else if (code <= kOnScreenKey)
        OnScreenKeyClicked(kOnScreenKey - code);
    else
        ControlChosen(static_cast<ControlAction>(code / 16), static_cast<int16_t>(code % 16));
    // On to the next key.
    if (p_.pl.Picture1) p_.pl.Picture1->SetFocus();
}

QString KeyMapEditor::Describe(int16_t keyCode) const {
    const QString name =
        QString::fromLatin1(keyboard::NameOfKeyCode(keyCode).data(),
                            static_cast<qsizetype>(keyboard::NameOfKeyCode(keyCode).size()));
    const QString label = p_.keyLabels.KeyName(keyCode);
    // A key labelled A with the name AC01 becomes "A (AC01)". Both texts go in with one arg call,
    // so a percent sign in a label is not taken for a place to fill.
    return label.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(label, name);
}

QString KeyMapEditor::Prompt() const {
    if (!chosen_)
        return message_ + QStringLiteral(
                              "Press the computer key to change (Shift+Esc for Esc, Shift+Tab "
                              "for Tab). Esc closes without saving.");
    // What the key does now: its line, or what it runs where the map is silent about it.
    const KeyMapEntry* entry = map_.Find(*chosen_);
    return message_ +
           QStringLiteral("%1 plays %2. Click an on-screen key, or choose below (Tab):")
               .arg(Describe(*chosen_),
                    ActionInWords(entry ? std::optional(entry->action) : DefaultOf(*chosen_)));
}

// The on-screen keys that the chosen computer key plays are lit (for a note or a chord of its
// own, those that sound its notes now), and no other.
void KeyMapEditor::LightChosenKey() {
    std::vector<int> lit;
    if (open_ && chosen_) {
        if (const KeyMapEntry* entry = map_.Find(*chosen_)) {
            if (entry->action.kind == KeyAction::Kind::Key)
                lit.push_back(entry->action.index);
            else if (entry->action.kind == KeyAction::Kind::Note ||
                     entry->action.kind == KeyAction::Kind::Chord)
                lit = p_.keyLabels.KeysOfNotes(entry->action.notes);
        }
    }
    for (int i = 0; i < kIndicators; ++i)
        if (forms::Shape* indicator = p_.pl.SD(i))
            indicator->setVisible(std::ranges::find(lit, i) != lit.end());
}

void KeyMapEditor::Show() {
    if (!view_) {
        view_ = new QFrame(&p_.pl);
        view_->setObjectName(QStringLiteral("KeyMapEditor"));
        // A click on the panel is no drag of the window, nor a key of the keyboard below.
        view_->setAttribute(Qt::WA_NoMousePropagation);
        view_->setFocusPolicy(Qt::NoFocus);
        view_->setAutoFillBackground(true);
        view_->setStyleSheet(
            QStringLiteral("QFrame#KeyMapEditor { background: #2a2f37; border: 1px solid #6f8aa6;"
                           " border-radius: 4px; } QLabel { color: #e8ecf0; }"));
        QFont font(QString::fromLatin1(resources::kFontFamily));
        font.setPointSizeF(7.5);
        view_->setFont(font);
        forms::PlaceInTwips(*view_, kPanel);

        // Each with the panel's font: a style sheet would otherwise give its labels the
        // application's, too large for their places.
        auto place = [&font](QWidget* widget, const TwipsRect& rect, const char* name) {
            widget->setObjectName(QString::fromLatin1(name));
            widget->setFocusPolicy(Qt::NoFocus);
            widget->setFont(font);
            forms::PlaceInTwips(*widget, rect);
            return widget;
        };
        title_ = new QLabel(view_);
        place(title_, kTitle, "KeyMapEditorTitle");
        QFont bold = font;
        bold.setBold(true);
        title_->setFont(bold);
        prompt_ = new QLabel(view_);
        prompt_->setWordWrap(true);
        prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        place(prompt_, kPrompt, "KeyMapEditorPrompt");
        file_ = new QLabel(view_);
        file_->setWordWrap(true);
        file_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        file_->setStyleSheet(QStringLiteral("color: #a9b6c4;"));
        place(file_, kFile, "KeyMapEditorFile");

        controls_ = new QComboBox(view_);
        place(controls_, kControls, "KeyMapEditorControls");
        controls_->setAccessibleName(QStringLiteral("What it plays"));
        controls_->addItem(QStringLiteral("Choose what it plays..."), kNoChoice);
        for (int index = 0; index < kIndicators; ++index)
            controls_->addItem(
                QStringLiteral("On-screen key %1 (%2)")
                    .arg(index)
                    .arg(QString::fromLatin1(kPitchNames[static_cast<size_t>(index % 12)])),
                kOnScreenKey - index);
        for (const ControlName& control : ControlNames()) {
            const QString caption = QString::fromUtf8(
                control.caption.data(), static_cast<qsizetype>(control.caption.size()));
            const int code = static_cast<int>(control.action) * 16;
            if (control.numbers.count == 0) {
                controls_->addItem(caption, code);
                continue;
            }
            // The controls of a controller, a program or a bank are written in a map file:
            // their numbers are more than a list can hold.
            if (!control.TakesOctave()) continue;
            for (int button = 0; button < 9; ++button)
                controls_->addItem(QStringLiteral("%1 %2").arg(caption).arg(button + 1),
                                   code + button);
        }
        controls_->addItem(QStringLiteral("Plays nothing"), kNothing);
        connect(controls_, &QComboBox::activated, this, [this](int row) { Choose(row); });
        controls_->installEventFilter(this);
        view_->installEventFilter(this);

        save_ = new QPushButton(QStringLiteral("Save"), view_);
        place(save_, kSave, "KeyMapEditorSave");
        connect(save_, &QPushButton::clicked, this, [this] { Save(); });
        cancel_ = new QPushButton(QStringLiteral("Cancel"), view_);
        place(cancel_, kCancel, "KeyMapEditorCancel");
        connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
        // Reached with Tab from the keys, in this order.
        for (QWidget* control : {static_cast<QWidget*>(controls_), static_cast<QWidget*>(save_),
                                 static_cast<QWidget*>(cancel_)})
            control->setFocusPolicy(Qt::StrongFocus);
        QWidget::setTabOrder(controls_, save_);
        QWidget::setTabOrder(save_, cancel_);
    }
    title_->setText(QStringLiteral("Edit Key Map: %1").arg(QString::fromStdString(map_.name)));
    prompt_->setText(Prompt());
    // The folder on a line of its own, shortened in the middle where it is long.
    const std::filesystem::path file = p_.keyMaps.Folders().OwnFile(map_.id);
    const QString folder = QString::fromStdString(file.parent_path().string()) + QLatin1Char('/');
    file_->setText(
        QStringLiteral("Save writes %1 into\n%2")
            .arg(QString::fromStdString(file.filename().string()),
                 file_->fontMetrics().elidedText(folder, Qt::ElideMiddle, file_->width())));
    file_->setToolTip(QString::fromStdString(file.string()));
    controls_->setEnabled(chosen_.has_value());
    view_->show();
    view_->raise();
    Announce();
}

// The prompt as it changes, and the title with it when the editor opens.
void KeyMapEditor::Announce() {
    const QString prompt = Prompt();
    if (prompt == said_) return;
    const bool opening = said_.isEmpty();
    said_ = prompt;
    forms::Announce(&p_.pl, opening ? title_->text() + QStringLiteral(". ") + prompt : prompt);
}

}  // namespace vornic
