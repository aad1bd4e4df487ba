// piecegen: writes the board images and a Qt resource file listing them.
//   piecegen --font DejaVuSans.ttf --out <folder>
// Piece images are named <set prefix><piece code 1..12>.png, textures
// 150TEX001.png .. 150TEX034.png; the resource file board_images.qrc gives
// each image its name without extension under the prefix /board.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "piecegen.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QString fontFile, outDir;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--font")
      fontFile = args[i + 1];
    else if (args[i] == "--out")
      outDir = args[i + 1];
  }
  if (fontFile.isEmpty() || outDir.isEmpty()) {
    std::fprintf(stderr, "usage: piecegen --font <DejaVuSans.ttf> --out <folder>\n");
    return 2;
  }
  const int fontId = QFontDatabase::addApplicationFont(fontFile);
  const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
  if (families.isEmpty()) {
    std::fprintf(stderr, "piecegen: cannot load the font %s\n", qPrintable(fontFile));
    return 1;
  }
  QFont font(families.first());
  font.setPixelSize(1000);  // large, so the glyph outlines are finely flattened
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "piecegen: cannot create %s\n", qPrintable(outDir));
    return 1;
  }

  QStringList names;
  auto save = [&](const QImage& image, const QString& name) {
    if (!image.save(outDir + "/" + name + ".png", "PNG")) {
      std::fprintf(stderr, "piecegen: cannot write %s.png\n", qPrintable(name));
      std::exit(1);
    }
    names << name;
  };
  for (const piecegen::PieceStyle& set : piecegen::PieceSets())
    for (int piece = 1; piece <= 12; ++piece)
      save(piecegen::DrawPiece(set, piece, font), set.prefix + QString::number(piece));
  for (int n = 1; n <= piecegen::kTextureCount; ++n)
    save(piecegen::DrawTexture(n), QString("150TEX%1").arg(n, 3, 10, QChar('0')));

  QFile qrc(outDir + "/board_images.qrc");
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "piecegen: cannot write the resource file\n");
    return 1;
  }
  QTextStream out(&qrc);
  out << "<RCC>\n  <qresource prefix=\"/board\">\n";
  for (const QString& name : names)
    out << "    <file alias=\"" << name << "\">" << name << ".png</file>\n";
  out << "  </qresource>\n</RCC>\n";
  return 0;
}
