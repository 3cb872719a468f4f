#pragma once

#include "leitorcontatos.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <optional>

// One property of a card: `item1.TEL;TYPE=CELL:...`. Its parts are views of the line it was read
// from (or of its own buffer, for a decoded value), valid while that line is.
struct PropriedadeVcard
{
    struct Parametro
    {
        QByteArrayView nome; // in any letter case
        QByteArrayView valor; // one value
    };
    QByteArrayView nome; // without its group, in any letter case
    QVarLengthArray<Parametro, 8> parametros;
    QByteArrayView valor; // after quoted-printable decoding, escapes still in place
    QByteArray decodificado; // holds a quoted-printable value

    // Any value of the parameter, or the one given.
    bool temParametro(QByteArrayView nome, QByteArrayView valor = {}) const;
    QByteArrayView parametro(QByteArrayView nome) const;
};

// Maps the properties of one card to our fields, as they come.
class MapaCartao
{
public:
    void comecar();
    void propriedade(const PropriedadeVcard &propriedade);
    void concluir(ContatoLido &contato);

private:
    QString m_fn;
    QString m_org;
    QString m_departamento; // the units of the organisation, after its name
    bool m_temN = false;
    QByteArray m_nBruto; // the value of N, read when the card needs it
    QByteArray m_nCharset;
    QStringList m_partes; // the components of the property at hand
    bool m_empresa = false;
    bool m_temEndereco = false;
    bool m_temData = false;
    bool m_temGrupo = false;
    QStringList m_notas;
    SemCampo m_semCampo;
    DadosContato m_dados;
    QByteArray m_foto;
    QString m_fotoLigada;
};

// Reads vCard 2.1, 3.0 and 4.0 files, card by card.
class LeitorVcard : public LeitorContatos
{
public:
    explicit LeitorVcard(QIODevice &entrada);
    bool proximo(ContatoLido &contato) override;
    qint64 lidos() const override { return m_linhas.lidos(); }

    // Limits that keep a hostile file from taking the memory.
    static constexpr qsizetype LimiteLinha = 8 * 1024 * 1024;
    static constexpr qsizetype LimiteCartao = 16 * 1024 * 1024;
    static constexpr int LimitePropriedades = 5000;

private:
    // The next unfolded line; false at the end.
    bool linhaLogica(QByteArray &linha, int &numero, bool &cortada);

    LinhasArquivo m_linhas;
    // The logical line being read; its buffer is reused from card to card.
    QByteArray m_linha;
    // The physical line read past the end of the last logical line; its buffer is reused.
    QByteArray m_seguinte;
    bool m_temSeguinte = false;
    bool m_seguinteCortada = false;
    int m_numeroSeguinte = 0;
    // A logical line handed back: the start of the next card.
    std::optional<QByteArray> m_devolvida;
    int m_numeroDevolvida = 0;
    PropriedadeVcard m_propriedade;
    MapaCartao m_mapa;
};

// True when the file's first line that is not blank opens a card.
bool pareceVcard(QByteArrayView inicio);

// Splits a property line into its parts; false when it has no ':'.
bool lerPropriedade(const QByteArray &linha, PropriedadeVcard &propriedade);

// A stored contact as the vCard writer reads it: the columns of `agenda`, as stored.
struct ContatoGravado
{
    QUtf8StringView nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel, tel2, cel,
        email, site, adicionais;
};

// Appends one vCard 3.0 card, UTF-8, CR LF, folded at 75 octets; `foto` and `formatoFoto` (e.g.
// "JPEG") embed the picture when not empty. Stored trailing blanks are removed.
void escreverCartao(QByteArray &saida, const ContatoGravado &contato, const QByteArray &foto = {},
                    const QByteArray &formatoFoto = {});
// Appends `linha` folded at 75 octets, never inside a UTF-8 sequence, and its CR LF.
void dobrarLinha(QByteArray &saida, QByteArrayView linha);
