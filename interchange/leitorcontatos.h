#pragma once

#include "dadoscontato.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

// One entry of a contact file, mapped to our fields.
struct ContatoLido
{
    int linha = 0;        // where the entry starts in the file, counting from 1
    bool legivel = false; // false: the entry is broken and carries nothing to store
    DadosContato dados;
    QByteArray foto; // the picture's bytes, when the entry carries one
    QString fotoLigada; // else the absolute path of a picture on this machine the entry links to
    bool semCampoProprio = false; // some of its values have no field of their own and went to its notes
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
    // Bytes of the file read so far: of the file itself when it is read through a conversion.
    qint64 lidos() const;

private:
    QIODevice &m_entrada;
    const class EntradaUtf8 *m_conversao = nullptr;
    qsizetype m_limite;
    int m_numero = 0;
    qint64 m_lidos = 0;
    QByteArray m_bloco;
    qsizetype m_posicao = 0;
};

// A UTF-16 file read as UTF-8, a block at a time, so the readers, which split bytes, read it as any
// other; its byte order mark is dropped.
class EntradaUtf8 : public QIODevice
{
public:
    EntradaUtf8(QIODevice &fonte, QStringConverter::Encoding codificacao);
    bool isSequential() const override { return true; }
    // Where in the file `lidos` bytes of the converted text end, near enough for a progress bar.
    qint64 naFonte(qint64 lidos) const;

protected:
    qint64 readData(char *dados, qint64 maximo) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice &m_fonte;
    QStringDecoder m_decodificador;
    QByteArray m_convertido;
    qsizetype m_posicao = 0;
    qint64 m_daFonte = 0;
    qint64 m_escritos = 0;
};

// The file's text as UTF-8: `arquivo` itself, unless it is UTF-16 (told by its byte order mark, or
// by the zero bytes of its ASCII letters), when a conversion of it is opened in `conversao`.
QIODevice &entradaUtf8(QIODevice &arquivo, std::unique_ptr<EntradaUtf8> &conversao);

// The charset of text that is not UTF-8 and does not say its charset, as ICU's detector reads a sample of
// it: "Shift_JIS", "KOI8-R"... A Western text, or one the detector is unsure of, is Windows-1252 when
// its bytes are, as files from older address books are; or ISO-8859-15 when it has its euro sign and
// none of Windows-1252's own characters.
QByteArray charsetProvavel(QByteArrayView amostra);

// The text of bytes: UTF-8 when they are valid UTF-8, else in `charset` when named and known, else
// Windows-1252, as files from older address books are.
QString decodificar(QByteArrayView bytes, QByteArrayView charset = {});

// The values of an entry that have no field of their own, kept in its notes one labelled line each
// ("Telefone (trabalho): ..."), grouped by kind in a fixed order whatever the file's order.
class SemCampo
{
public:
    enum Tipo { Empresa, Departamento, Cargo, Funcao, Apelido, Telefone, Email, Endereco, Site, Mensageiro, Data, Grupo, Outro };
    void limpar() { m_linhas.clear(); }
    bool vazio() const { return m_linhas.isEmpty(); }
    // A value of blanks is nothing to keep; a line break inside it becomes ", ", so each value stays one line.
    void acrescentar(Tipo tipo, const QString &rotulo, QString valor);
    // The notes the entry carried, then these lines; both lists are left empty.
    QString juntar(QStringList &notas);

private:
    QList<QPair<Tipo, QString>> m_linhas;
};

// The label of a phone from the type words a file gives it ("work", "CELL", "Business Fax",
// "celular"...): "Telefone", "Celular", "Fax" or "Pager", with where it rings: "Fax (trabalho)".
QString rotuloTelefone(const QStringList &tipos);
// `base` with where the value belongs, when the type words say it: "E-mail (casa)".
QString rotuloComLugar(const QString &base, const QStringList &tipos);
// What a phone is to the record: a mobile and one other voice number have their fields, the rest none.
enum class TipoTelefone { Voz, Celular, Outro };
// The kind of a phone labelled as rotuloTelefone labels it.
TipoTelefone tipoTelefone(const QString &rotulo);
// Puts `numero` in its field when that is still free, else in the notes under `rotulo()`, which is
// asked for only then: most phones of most files have their field.
template <class Rotulo>
void guardarTelefone(TipoTelefone tipo, QString numero, DadosContato &d, SemCampo &semCampo, const Rotulo &rotulo)
{
    QString *campo = tipo == TipoTelefone::Celular ? &d.celular : tipo == TipoTelefone::Voz ? &d.telefone : nullptr;
    if (campo && campo->isEmpty())
        *campo = std::move(numero);
    else
        semCampo.acrescentar(SemCampo::Telefone, rotulo(), std::move(numero));
}

// A date of a contact file as the editor shows it ("dd/mm/yyyy", "dd/mm" without a year); a text that
// is no date comes back as it is.
QString dataLegivel(const QString &texto);
QString dataLegivel(const QDate &data);
