#pragma once
// The system's single-byte code page of the label files (Windows-1252).
#include <QByteArray>
#include <QString>

QByteArray ParaCodePage(const QString& texto);     // characters outside the page become '?'
QString DeCodePage(const QByteArray& bytes);
