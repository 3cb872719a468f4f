#pragma once

#include "leitorcontatos.h"

#include <QList>

// Reads the CSV files that address books and webmails export: a header row whose column names are
// mapped to our fields, ",", ";" or a tab as separator, RFC 4180 quoting, UTF-8 or the charset its bytes
// tell.
class LeitorCsv : public LeitorContatos
{
public:
    explicit LeitorCsv(QIODevice &entrada);
    // False when the header names no column that gives a contact's name: not a contact file.
    bool cabecalhoValido() const { return m_valido; }
    bool proximo(ContatoLido &contato) override;
    qint64 lidos() const override { return m_linhas.lidos(); }

    static constexpr qsizetype LimiteRegistro = 1024 * 1024;
    static constexpr int LimiteCampos = 1000;

    enum class Papel {
        Nenhum, Nome, Prefixo, Primeiro, Meio, Sobrenome, Sufixo, Empresa, Email, Celular, Telefone, TelefoneNumerado,
        Rotulo, Rua, Bairro, CaixaPostal, Cidade, Estado, Cep, Pais, Nascimento, AnoNascimento, MesNascimento,
        DiaNascimento, Notas, Site, Grupo, Cpf,
        Extra, // a value without a field of its own, kept in the notes
    };
    struct Coluna
    {
        Papel papel = Papel::Nenhum;
        // Ties a numbered value to its label ("phone 1", "address 2"), or the parts of one address to
        // each other ("home", "comercial"; "" for an address without a place).
        QString chave;
        QString rotulo; // the label of its value in the notes
        SemCampo::Tipo tipo = SemCampo::Outro;
    };
    // What a column named `nome` holds; `mesPrimeiro` is set for an English birthday column.
    static Coluna papelDe(const QString &nome, bool *mesPrimeiro = nullptr);

private:
    struct Linha
    {
        QByteArray bytes;
        int numero = 0;
        bool cortada = false;
    };
    bool proximaLinha(Linha &linha);
    // The fields of the next record and the line it starts on; `inteiro` false when it is broken.
    bool registro(QList<QByteArray> &campos, int &linha, bool &inteiro);

    LinhasArquivo m_linhas;
    // Lines given back by a quote that never closed, read again as records of their own.
    QList<Linha> m_devolvidas;
    qint64 m_bytesDevolvidos = 0;
    char m_separador = ',';
    QByteArray m_charset; // of a file that is not UTF-8
    QList<Coluna> m_colunas;
    bool m_valido = false;
    bool m_mesPrimeiro = false;
};
