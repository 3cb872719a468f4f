#pragma once

#include "listatabela.h"

#include <QStringList>
#include <QVariantList>

#include <list>
#include <memory>
#include <utility>
#include <vector>

// The rows of a list too long to hold whole: the order key of every `Bloco`-th row, which a pass over
// the keys alone gathers, and the last blocks read, each read again by its first key when it is needed
// after it was let go. Texts come from the same query as the list's, in the same order.
class LinhasPorChave
{
public:
    static constexpr int Bloco = 256;

    LinhasPorChave(ConsultaLista consulta, Leitor leitor, int colunas);

    int contagem() const { return m_contagem; }
    // Whether the next row counted starts a block, whose order key contar() then needs.
    bool comecaBloco() const { return m_contagem % Bloco == 0; }
    // Counts the next row of the list, whose order key is `chave` (only needed where a block starts).
    void contar(const QVariantList &chave = {});
    // Keeps the first rows, read already, as they are; `chaves` has the first key of each of their blocks.
    void guardar(LinhasLista &&linhas, std::vector<QVariantList> chaves);

    // Reads row `linha`'s block unless it is held; a failed read is told to the person, and its rows
    // read as "".
    void buscar(int linha) const;
    QString texto(int linha, int coluna) const;
    qint64 chave(int linha) const;

private:
    // Rows `inicio` to `fim` - 1, or fewer when the list changed since it was counted.
    struct Lidas
    {
        int inicio;
        int fim;
        LinhasLista linhas;
    };
    const Lidas &bloco(int linha) const;

    ConsultaLista m_consulta;
    Leitor m_leitor;
    int m_colunas;
    int m_contagem = 0;
    std::vector<QVariantList> m_primeiras; // the first key of each block
    // Most recently used first.
    mutable std::list<Lidas> m_lidas;
};
