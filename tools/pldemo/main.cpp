// vornic-pl-demo [--hold KEYS] [--quit-after MS]: shows the skinned main window.
//   --hold 0,4,7    lights those key indicators, as if their keys were held
//   --quit-after N  closes after N milliseconds
//   --report 1      prints the window's events on stdout (Load, Activate, keys, clicks)

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "player/resources/PLDescription.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/PL.h"
#include "player/window/TransparentWinFace.h"

namespace {

// Shows the main window with its skin and sample captions, and can print the window's events as
// lines of text. main ties the skin loading to Load, works through its options, then shows the
// window and enters the event loop. Report hangs a printing handler on each signal it follows, and
// all of them write through Say, which flushes after every line so that a program reading a pipe
// sees it at once.
void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void Report(vornic::PL& pl) {
    using vornic::forms::Form;
    using vornic::forms::Image;
    QObject::connect(&pl, &Form::Load, [] { Say("Load"); });
    QObject::connect(&pl, &Form::Activate, [] { Say("Activate"); });
    // The handler leaves the bool reference untouched, so printing the event does not alter its
    // outcome.
    QObject::connect(&pl, &Form::QueryUnload,
                     [](bool&, int mode) { Say(QStringLiteral("QueryUnload %1").arg(mode)); });
    QObject::connect(pl.Picture1, &vornic::forms::PictureBox::KeyDown,
                     [](QKeyEvent* e) { Say(QStringLiteral("KeyDown %1").arg(e->key())); });
    QObject::connect(pl.Picture1, &vornic::forms::PictureBox::KeyUp,
                     [](QKeyEvent* e) { Say(QStringLiteral("KeyUp %1").arg(e->key())); });
    // Only direct children of the window are searched; an Image nested in another widget would go
    // unreported.
    for (QWidget* child : pl.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* image = qobject_cast<Image*>(child))
            QObject::connect(
                image, &Image::MouseDown,
                [name = image->objectName()](int, int button, int shift, float x, float y) {
                    Say(QStringLiteral("MouseDown %1 %2 %3 %4 %5")
                            .arg(name)
                            .arg(button)
                            .arg(shift)
                            .arg(x)
                            .arg(y));
                });
    QObject::connect(&pl, &Form::MouseDown, [](int button, int shift, float x, float y) {
        Say(QStringLiteral("MouseDown PL %1 %2 %3 %4").arg(button).arg(shift).arg(x).arg(y));
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vornic::PL pl;
    QObject::connect(&pl, &vornic::forms::Form::Load, [&pl] {
        // The window region is made from pl.Picture(), so main.bmp has to be loaded before it.
        vornic::LoadSkinPicture(&pl, "main.bmp");
        pl.SetWindowRegion(vornic::MakeWindowRegion(pl.Picture(), vornic::resources::kKeyColour));
        for (int i = 0; i < 9; ++i) vornic::LoadSkinPicture(pl.Image4(i), "but.bmp");
        vornic::LoadSkinPicture(pl.Image4(4), "butl.bmp");
        vornic::LoadSkinPicture(pl.Image8(0), "bI_.bmp");
        vornic::LoadSkinPicture(pl.Image8(1), "bII.bmp");
        pl.Label1->SetCaption("000 - Acoustic Grand Piano");
        pl.Label2->SetCaption("Major");
        pl.Label4->SetCaption("FluidSynth (built-in)");
    });
    // Negative means no limit; 0 is a real value and closes the window as soon as the event loop
    // runs.
    int quitAfter = -1;
    const QStringList args = app.arguments();
    // Options are read as pairs of name and value: a last word without a partner is ignored, and
    // so is an unknown pair.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--hold") {
            // "0,4,7" shows SD(0), SD(4) and SD(7); a null indicator is passed over.
            for (const QString& key : args[i + 1].split(',', Qt::SkipEmptyParts))
                if (auto* sd = pl.SD(key.toInt())) sd->show();
        } else if (args[i] == "--report" && args[i + 1] == "1") {
            Report(pl);
        } else if (args[i] == "--quit-after") {
            quitAfter = args[i + 1].toInt();
        }
    }
    pl.ShowForm();
    // Report listens for keys on Picture1, and key events go to the widget that has the focus.
    pl.Picture1->SetFocus();
    if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
