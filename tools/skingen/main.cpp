// vornic-skingen FOLDER: writes the skin's bitmaps (24-bit BMP) into FOLDER, each file of the
// catalogue and beside it its picture at twice the size ("main@2x.bmp").

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "player/resources/SkinCatalogue.h"
#include "tools/skingen/Skin.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vornic-skingen FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "vornic-skingen: cannot make %s\n", argv[1]);
        return 1;
    }
    // Each file, and beside it the same picture at twice the size for denser screens.
    for (const auto& file : vornic::resources::SkinCatalogue()) {
        for (const int scale : {1, 2}) {
            const QString name = QString::fromLatin1(file.name);
            const QString written = scale == 1 ? name
                                               : QString(name).replace(QStringLiteral(".bmp"),
                                                                       QStringLiteral("@2x.bmp"));
            const QImage picture =
                vornic::skingen::DrawSkinFile(name, scale).convertToFormat(QImage::Format_RGB888);
            if (picture.size() != QSize(file.width, file.height) * scale ||
                !picture.save(folder.filePath(written), "BMP")) {
                std::fprintf(stderr, "vornic-skingen: cannot write %s\n", qPrintable(written));
                return 1;
            }
        }
    }
    return 0;
}
