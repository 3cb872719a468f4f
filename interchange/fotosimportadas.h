#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The picture `local` names (a file, or one kept in the agenda), when it is of a sane size and reads as
// one; `modo` gets a file's permission bits. A file is opened without waiting: a pipe or a device is
// refused, never read.
QByteArray lerFoto(const QString &local, QByteArray &formato, mode_t *modo = nullptr);

// The folder of the file being imported, as named and with its links resolved. A card's linked
// picture is read only from there, which is how programs export cards with their pictures: a card
// must never make the import read, and copy beside a shared database, the person's other files.
struct PastaImportada
{
    QString nomeada;
    QString real;

    explicit PastaImportada(const QString &arquivo);
    QByteArray lerLigada(const QString &ligada, mode_t &modo) const;
};

// The name an imported picture is kept under, after its content, so that importing it again reuses
// it; "" when the bytes are no picture the editor shows.
QString nomeDaFoto(const QByteArray &foto);
