#pragma once
// PNG bytes of a square of one colour: the icons the catalogue tests serve.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <string>

namespace control_testing {

inline std::string solidPng(QColor colour, int side = 16) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace control_testing
