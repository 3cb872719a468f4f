#pragma once

#include "dadoscontato.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

class QIODevice;

// One entry of a contact file, mapped to our fields.
struct ContatoLido
{
    int linha = 0;        // where the entry starts in the file, counting from 1
    bool legivel = false; // false: the entry is broken and carries nothing to store
    DadosContato dados;
    QByteArray foto; // the picture's bytes, when the entry carries one
    QString fotoLigada; // else the absolute path of a picture on this machine the entry links to
};

// Whether a name holds more than blanks: an entry without one is not stored.
bool temNome(QStringView nome);

// Reads a contact file one entry at a time, so memory stays bounded whatever the file's size.
class LeitorContatos
{
public:
    virtual ~LeitorContatos() = default;
    // The next entry; false at the end of the file.
    virtual bool proximo(ContatoLido &contato) = 0;
    // Bytes of the file read so far, for a progress bar.
    virtual qint64 lidos() const = 0;
};

// The physical lines of a file without their line breaks, each cut at `limite` bytes (the rest of
// an over-long line is skipped and the line flagged).
class LinhasArquivo
{
public:
    LinhasArquivo(QIODevice &entrada, qsizetype limite);
    bool proxima(QByteArray &linha, bool &cortada);
    // The number of the line last read, from 1.
    int numero() const { return m_numero; }
    qint64 lidos() const { return m_lidos; }

private:
    QIODevice &m_entrada;
    qsizetype m_limite;
    int m_numero = 0;
    qint64 m_lidos = 0;
    QByteArray m_bloco;
    qsizetype m_posicao = 0;
};

// The text of bytes: UTF-8 when they are valid UTF-8, else in `charset` when named and known, else
// Windows-1252, as files from older address books are.
QString decodificar(QByteArrayView bytes, QByteArrayView charset = {});

// A date as written in contact files: "yyyy-mm-dd", "yyyymmdd", "--mm-dd" or "--mmdd" (no year), an
// ISO time after it ignored. A date without a year gets AnoSemAno, a leap year, so that the month and
// day still count and 29 February stays valid. Invalid when the text is none of these.
inline constexpr int AnoSemAno = 1604;
QDate lerDataContato(QByteArrayView texto);
