#pragma once

#include <QFile>
#include <QString>

namespace Arquivos {

enum class Abertura { Aberto, NaoEncontrado, NaoComum, Grande, Ilegivel };

// Opens `caminho` for reading only when it is a regular file of at most `limite` bytes. The type and
// size are taken from the opened file itself, so a name swapped for a pipe or a device between a look
// and the open never blocks the reader; a symbolic link is followed to what it names.
Abertura abrirComum(QFile &arquivo, const QString &caminho, qint64 limite);

// Why a file could not be opened, in Portuguese, to follow a sentence that names the file.
QString descricao(Abertura abertura);

} // namespace Arquivos
