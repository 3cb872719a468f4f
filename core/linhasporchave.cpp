/*
 * Answers for a row by its number, reading the block it falls in from the database when that block
 * is not at hand. Counting comes first: guardar() or contar() must have noted a block's first key
 * before bloco() can read from it. Both texto() and chave() go through bloco(), which reorders and
 * trims the held blocks although it is const, so a reference it returns must not be kept across
 * another call.
 */
#include "linhasporchave.h"

#include "banco.h"

namespace {
// About 15 MB of contacts besides the first rows read whole: a few screens around the place shown,
// and the rows an export reads ahead.
constexpr size_t BlocosGuardados = 192;
} // namespace

LinhasPorChave::LinhasPorChave(ConsultaLista consulta, Leitor leitor, int colunas)
    : m_consulta(std::move(consulta)), m_leitor(std::move(leitor)), m_colunas(colunas)
{
}

void LinhasPorChave::contar(const QVariantList &chave)
{
    if (m_contagem % Bloco == 0)
        m_primeiras.push_back(chave);
    ++m_contagem;
}

void LinhasPorChave::guardar(LinhasLista &&linhas, std::vector<QVariantList> chaves)
{
    // The count is replaced, not added to, so this must come before any contar().
    m_contagem = linhas.contagem();
    m_primeiras = std::move(chaves);
    m_lidas.push_front({0, m_contagem, std::move(linhas)});
}

void LinhasPorChave::buscar(int linha) const
{
    bloco(linha);
}

const LinhasPorChave::Lidas &LinhasPorChave::bloco(int linha) const
{
    for (auto i = m_lidas.begin(); i != m_lidas.end(); ++i)
        if (i->inicio <= linha && linha < i->fim) {
            if (i != m_lidas.begin())
                m_lidas.splice(m_lidas.begin(), m_lidas, i);
            return m_lidas.front();
        }
    // With 600 rows counted, row 550 is in the block from 550 - 38 = 512, read from m_primeiras[2]
    // and 88 rows long.
    const int inicio = linha - linha % Bloco;

    LinhasLista linhas(m_colunas);
    const int quantas = qMin(Bloco, m_contagem - inicio);
    const QList<Banco::Trecho> trechos = Banco::aPartirDe(m_consulta.ordem, m_primeiras[size_t(inicio / Bloco)], true);
    for (const Banco::Trecho &trecho : trechos) {
        if (linhas.contagem() >= quantas)
            break;
        const auto [sql, valores] = m_consulta.trecho(trecho, QStringLiteral("*"), quantas - linhas.contagem());
        Leitura consulta(Conexao(), sql, valores);
        const LerLinha ler = m_leitor(consulta);
        while (linhas.contagem() < quantas && consulta.proxima())
            ler(consulta, linhas);
        if (consulta.falhou() || !consulta.valida())
            break;
    }
    if (m_lidas.size() >= BlocosGuardados)
        m_lidas.pop_back();
    // The full range is recorded even when fewer rows came, so a short or failed block is not read
    // again at each request while it is held.
    m_lidas.push_front({inicio, inicio + quantas, std::move(linhas)});
    return m_lidas.front();
}

QString LinhasPorChave::texto(int linha, int coluna) const
{
    if (linha < 0 || linha >= m_contagem)
        return {};
    const Lidas &lidas = bloco(linha);
    return lidas.linhas.texto(linha - lidas.inicio, coluna);
}

qint64 LinhasPorChave::chave(int linha) const
{
    if (linha < 0 || linha >= m_contagem)
        return 0;
    const Lidas &lidas = bloco(linha);
    const int i = linha - lidas.inicio;
    return i < lidas.linhas.contagem() ? lidas.linhas.chave(i) : 0;
}
