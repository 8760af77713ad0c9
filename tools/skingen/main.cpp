// vornic-skingen FOLDER: writes the skin's bitmaps (24-bit BMP) into FOLDER.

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
    for (const auto& file : vornic::resources::SkinCatalogue()) {
        const QImage picture = vornic::skingen::DrawSkinFile(QString::fromLatin1(file.name))
                                   .convertToFormat(QImage::Format_RGB888);
        if (picture.size() != QSize(file.width, file.height) ||
            !picture.save(folder.filePath(QString::fromLatin1(file.name)), "BMP")) {
            std::fprintf(stderr, "vornic-skingen: cannot write %s\n", file.name);
            return 1;
        }
    }
    return 0;
}
