// vornic-pl-demo [--hold KEYS] [--quit-after MS]: shows the skinned main window.
//   --hold 0,4,7    lights those key indicators, as if their keys were held
//   --quit-after N  closes after N milliseconds

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "player/resources/PLDescription.h"
#include "player/window/LoadSkinPicture.h"
#include "player/window/PL.h"
#include "player/window/TransparentWinFace.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vornic::PL pl;
    QObject::connect(&pl, &vornic::forms::Form::Load, [&pl] {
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
    int quitAfter = -1;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--hold") {
            for (const QString& key : args[i + 1].split(',', Qt::SkipEmptyParts))
                if (auto* sd = pl.SD(key.toInt())) sd->show();
        } else if (args[i] == "--quit-after") {
            quitAfter = args[i + 1].toInt();
        }
    }
    pl.ShowForm();
    pl.Picture1->SetFocus();
    if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
