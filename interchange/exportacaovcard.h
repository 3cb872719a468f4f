#pragma once

#include <QSet>
#include <QString>

class QIODevice;

// Writes the contacts of the shared connection as vCard 3.0, in name order: all of them, or those
// whose key is in `somente`. Returns false with `erro` set when reading or writing fails.
bool exportarVcard(QIODevice &saida, const QSet<qint64> *somente, int &quantos, QString &erro);
