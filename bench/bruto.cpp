/*
 * Reads contacts and appointments through the SQLite C API into LinhasBrutas, a compact row store,
 * and compares a ListaTabela with the result. Both loaders go through ler(), which prepares the
 * statement, lets one callback look up the column indexes and calls another for each row it steps
 * to. That row callback leads to one novaLinha() followed by a celula() per column, from left to
 * right, an order the store depends on. conferir() ends the run at the first difference in count,
 * key or text.
 */
#include "bruto.h"

#include "listatabela.h"


#include <vector>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

void LinhasBrutas::novaLinha(qint64 chave)
{
    // A new piece is added at rows 0, 1024, 2048 and so on. std::max keeps the array of cell ends
    // from having no elements when the store has no columns.
    if (size_t(m_contagem) % LinhasPorPedaco == 0) {
        m_registros.push_back(std::make_unique_for_overwrite<Registro[]>(LinhasPorPedaco));
        m_fins.push_back(std::make_unique<std::uint16_t[]>(LinhasPorPedaco * size_t(std::max(m_colunas, 1))));
    }
    ++m_contagem;
    // Before the first block exists, the block number wraps round to the largest 32-bit value. The
    // first celula() finds no block, makes one and sets both block and start.
    registro(m_contagem - 1) = {chave, std::uint32_t(m_blocos.size()) - 1, std::uint32_t(m_usado)};
    m_celula = 0;
}

// Appends the next cell to the row opened last, so novaLinha() must have been called.
void LinhasBrutas::celula(std::string_view texto)
{
    Registro &r = registro(m_contagem - 1);
    // Say a row starts at 262,000, the block is used up to 262,100 and 60 bytes come in: 262,160
    // is past the block's 262,144. The 100 bytes already written move to the start of a new block.
    // Cell ends count from the row's start, so they hold after the move.
    if (m_blocos.empty() || m_usado + texto.size() > TamanhoBloco) {
        // The row written so far moves to a new block with the rest of it.
        const size_t escrito = m_blocos.empty() ? 0 : m_usado - r.inicio;
        if (escrito + texto.size() > TamanhoBloco)
            qFatal("a raw row of over %zu bytes", TamanhoBloco);
        auto bloco = std::make_unique_for_overwrite<char[]>(TamanhoBloco);
        if (escrito > 0)
            std::memcpy(bloco.get(), m_blocos.back().get() + r.inicio, escrito);
        m_blocos.push_back(std::move(bloco));
        r.bloco = std::uint32_t(m_blocos.size() - 1);
        r.inicio = 0;
        m_usado = escrito;
    }
    std::memcpy(m_blocos.back().get() + m_usado, texto.data(), texto.size());
    m_usado += texto.size();
    // Cell ends are 16-bit offsets from the row's start, so the limit of 65,535 bytes applies to
    // the row as a whole; a larger end would wrap.
    if (m_usado - r.inicio > 0xFFFF)
        qFatal("a raw row of over 64 KiB");
    fim(m_contagem - 1, m_celula++) = std::uint16_t(m_usado - r.inicio);
}

// A cell runs from the end of its left neighbour to its own end: ends 3, 10, 10 give bytes 0 to 3,
// 3 to 10 and an empty cell. The view points into the block and must not outlive the store.
std::string_view LinhasBrutas::texto(int linha, int coluna) const
{
    const Registro &r = registro(linha);
    const size_t inicio = coluna > 0 ? fim(linha, coluna - 1) : 0;
    return {m_blocos[r.bloco].get() + r.inicio + inicio, size_t(fim(linha, coluna)) - inicio};
}

LinhasBrutas LinhasBrutas::copia() const
{
    LinhasBrutas outra(m_colunas);
    for (int i = 0; i < m_contagem; ++i) {
        outra.novaLinha(chave(i));
        for (int c = 0; c < m_colunas; ++c)
            outra.celula(texto(i, c));
    }
    return outra;
}

// The caller owns the statement and has to finalize it, as ler() does.
sqlite3_stmt *prepararBruto(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
    return st;
}

std::string_view textoBruto(sqlite3_stmt *st, int coluna)
{
    // The text is asked for before its length, since this call may convert the value. The view is
    // good until the next step or finalize, so callers copy it into a cell before that.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, coluna));
    return t ? std::string_view(t, size_t(sqlite3_column_bytes(st, coluna))) : std::string_view();
}

int colunaBruta(sqlite3_stmt *st, const char *nome)
{
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        if (sqlite3_stricmp(sqlite3_column_name(st, i), nome) == 0)
            return i;
    qFatal("no column %s", nome);
}

namespace {

using namespace std::chrono;

std::optional<year_month_day> diaDe(std::string_view t)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    if (t.size() != 10 || t[4] != '/' || t[7] != '/')
        return std::nullopt;
    // Reads `n` digits from `pos`; -1 marks a character that is no digit, which no run of digits
    // can yield.
    auto numero = [&](size_t pos, size_t n) {
        int v = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    const int a = numero(0, 4);
    const int m = numero(5, 2);
    const int d = numero(8, 2);
    const year_month_day dia{year(a), month(unsigned(m)), day(unsigned(d))};
    // ok() turns away days the calendar lacks, such as 2023/02/29. Year 0 and negative years are
    // valid to chrono, and a month or day made from -1 has an unspecified value, hence the
    // separate tests.
    if (a <= 0 || m < 0 || d < 0 || !dia.ok())
        return std::nullopt;
    return dia;
}

// "dd/mm/yyyy" moved from the bytes of a stored text that diaDe() accepted.
std::array<char, 10> diaNaTela(std::string_view t)
{
    // The loop needs no test for an empty text because diaDe() has found a date in it.
    // "2024/03/05" becomes "05/03/2024", and blanks after the date are left behind.
    while (t.front() == ' ')
        t.remove_prefix(1);
    return {t[8], t[9], '/', t[5], t[6], '/', t[0], t[1], t[2], t[3]};
}

// Prepares `sql`, binds the parameter and keeps in `linhas` what `linha` writes of each row.
LinhasBrutas ler(sqlite3 *db, const char *sql, const char *parametro, LinhasBrutas linhas, int limite,
                 const std::function<void(sqlite3_stmt *, LinhasBrutas &)> &prepararLinha,
                 const std::function<void(sqlite3_stmt *, LinhasBrutas &)> &linha)
{
    sqlite3_stmt *st = prepararBruto(db, sql);
    // SQLITE_TRANSIENT makes SQLite keep its own copy of the parameter.
    if (parametro)
        sqlite3_bind_text(st, 1, parametro, -1, SQLITE_TRANSIENT);
    // Runs once before the first step, so columns are looked up by name a single time and not per
    // row.
    prepararLinha(st, linhas);
    // The limit is tested before the step, so a limit of 0 reads nothing and no row is fetched
    // beyond the last one kept.
    while ((limite < 0 || linhas.contagem() < limite) && sqlite3_step(st) == SQLITE_ROW)
        linha(st, linhas);
    sqlite3_finalize(st);
    return linhas;
}

} // namespace

std::optional<std::chrono::year_month_day> diaGuardado(std::string_view texto)
{
    return diaDe(texto);
}

const ColunasContato CamposContato = {"código", "nome",   "grupo",  "tipo",   "cpf",      "nascimento",
                                      "pais",   "estado", "cidade", "bairro", "endereco", "tel",
                                      "tel2",   "cel",    "email",  "site"};

void guardarContato(LinhasBrutas &linhas, qint64 chave, const std::array<std::string_view, 16> &valores)
{
    linhas.novaLinha(chave);
    for (size_t i = 0; i < valores.size(); ++i) {
        const std::string_view valor = valores[i];
        // Positions 3 and 5 are "tipo" and "nascimento" in CamposContato, so a change of order
        // there must be made here too. A type other than exactly "f", an empty one included, reads
        // "Pessoa Jurídica".
        if (i == 3) {
            linhas.celula(valor == "f" ? "Pessoa Física" : "Pessoa Jurídica");
        } else if (i == 5 && diaDe(valor)) {
            const auto tela = diaNaTela(valor);
            linhas.celula(std::string_view(tela.data(), tela.size()));
        } else {
            linhas.celula(valor);
        }
    }
}

LinhasBrutas contatosBrutos(sqlite3 *db, const char *sql, const char *parametro, int limite)
{
    std::array<int, 16> indices{};
    std::array<std::string_view, 16> valores;
    return ler(
        db, sql, parametro, LinhasBrutas(16), limite,
        [&](sqlite3_stmt *st, LinhasBrutas &) {
            for (size_t i = 0; i < indices.size(); ++i)
                indices[i] = colunaBruta(st, CamposContato[i]);
        },
        [&](sqlite3_stmt *st, LinhasBrutas &linhas) {
            for (size_t i = 0; i < indices.size(); ++i)
                valores[i] = textoBruto(st, indices[i]);
            guardarContato(linhas, sqlite3_column_int64(st, indices[0]), valores);
        });
}

std::string textoTotais(qint64 contatos, qint64 fisicas)
{
    // The last figure is the remainder: 10 contacts with 4 of type "f" give 6, in line with
    // guardarContato().
    return "Total de contatos cadastrados: " + std::to_string(contatos) + "\r\n\r\nTotal de Pessoas Físicas: "
           + std::to_string(fisicas) + "\r\n\r\nTotal de Pessoas Jurídicas: " + std::to_string(contatos - fisicas);
}

LinhasBrutas compromissosBrutos(sqlite3 *db, const char *sql, const QDate &hoje, int limite)
{
    // As sys_days both dates are day counts, so their difference is a whole number of days.
    const sys_days agora{year_month_day{year(hoje.year()), month(unsigned(hoje.month())), day(unsigned(hoje.day()))}};
    std::array<int, 5> indices{};
    return ler(
        db, sql, nullptr, LinhasBrutas(5), limite,
        [&](sqlite3_stmt *st, LinhasBrutas &) {
            indices = {colunaBruta(st, "codigo"), colunaBruta(st, "Data"), colunaBruta(st, "hora"), colunaBruta(st, "Titulo"),
                       colunaBruta(st, "local")};
        },
        [&](sqlite3_stmt *st, LinhasBrutas &linhas) {
            linhas.novaLinha(sqlite3_column_int64(st, indices[0]));
            const std::string_view data = textoBruto(st, indices[1]);
            const auto dia = diaDe(data);
            if (dia) {
                const auto tela = diaNaTela(data);
                linhas.celula(std::string_view(tela.data(), tela.size()));
            } else {
                linhas.celula(data);
            }
            linhas.celula(textoBruto(st, indices[2]));
            linhas.celula(textoBruto(st, indices[3]));
            linhas.celula(textoBruto(st, indices[4]));
            if (dia) {
                char estatus[32];
                // The number takes up to 20 characters and " dias" 5 more, within the 32 of the
                // buffer. Three days ahead gives "3 dias", yesterday "-1 dias".
                char *fim = std::to_chars(estatus, estatus + 20, (sys_days(*dia) - agora).count()).ptr;
                std::memcpy(fim, " dias", 5);
                linhas.celula(std::string_view(estatus, size_t(fim + 5 - estatus)));
            } else {
                // The fifth cell is written even when empty: without its end, texto() would work
                // out a wrong length for it.
                linhas.celula({});
            }
        });
}

void conferir(const char *figura, const ListaTabela *lista, const LinhasBrutas &bruto, bool soInicio)
{
    // With `soInicio` the list may hold more rows than the raw store but not fewer, since the loop
    // below reads the list at each raw row's position.
    if (soInicio ? lista->contagem() < bruto.contagem() : lista->contagem() != bruto.contagem())
        qFatal("%s: %d rows listed, %d raw", figura, lista->contagem(), bruto.contagem());
    auto cru = [&](int linha, int coluna) {
        const std::string_view t = bruto.texto(linha, coluna);
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    };
    for (int i = 0; i < bruto.contagem(); ++i) {
        if (lista->chave(i) != bruto.chave(i))
            qFatal("%s: row %d has key %lld listed, %lld raw", figura, i, lista->chave(i), bruto.chave(i));
        for (int c = 0; c < bruto.colunas(); ++c)
            if (lista->texto(i, c) != cru(i, c))
                qFatal("%s: row %d column %d reads \"%s\" listed, \"%s\" raw", figura, i, c,
                       qPrintable(lista->texto(i, c)), qPrintable(cru(i, c)));
    }
}
