#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class ListaTabela;

// A prepared statement; the run stops when `sql` does not prepare.
sqlite3_stmt *prepararBruto(sqlite3 *db, const char *sql);
// The text of a column of the current row; "" for NULL.
std::string_view textoBruto(sqlite3_stmt *st, int coluna);
// The index of a column by name, without regard to ASCII case; the run stops when there is none.
int colunaBruta(sqlite3_stmt *st, const char *nome);

// The rows a plain reader of the C API keeps, as a list must: every cell's text in blocks of a fixed
// size (a row never spans two), 16-bit cell ends and a record a row in pieces of 1024 rows, so that
// growing never copies what is stored and leaves no doubled buffer behind. The yardstick our lists
// are measured against, as compact as theirs.
class LinhasBrutas
{
public:
    explicit LinhasBrutas(int colunas = 0) : m_colunas(colunas) {}
    LinhasBrutas(LinhasBrutas &&) = default;
    LinhasBrutas &operator=(LinhasBrutas &&) = default;

    int colunas() const { return m_colunas; }
    int contagem() const { return m_contagem; }
    void novaLinha(qint64 chave);
    void celula(std::string_view texto);
    std::string_view texto(int linha, int coluna) const;
    qint64 chave(int linha) const { return registro(linha).chave; }
    // Every row again, in blocks of its own: a plain window refilled without reading the file.
    LinhasBrutas copia() const;

private:
    struct Registro
    {
        qint64 chave;
        std::uint32_t bloco;
        std::uint32_t inicio;
    };
    static constexpr size_t LinhasPorPedaco = 1024;
    static constexpr size_t TamanhoBloco = 256 * 1024;

    Registro &registro(int linha) { return m_registros[size_t(linha) / LinhasPorPedaco][size_t(linha) % LinhasPorPedaco]; }
    const Registro &registro(int linha) const
    {
        return m_registros[size_t(linha) / LinhasPorPedaco][size_t(linha) % LinhasPorPedaco];
    }
    std::uint16_t &fim(int linha, int coluna)
    {
        return m_fins[size_t(linha) / LinhasPorPedaco][(size_t(linha) % LinhasPorPedaco) * size_t(m_colunas) + size_t(coluna)];
    }
    std::uint16_t fim(int linha, int coluna) const
    {
        return m_fins[size_t(linha) / LinhasPorPedaco][(size_t(linha) % LinhasPorPedaco) * size_t(m_colunas) + size_t(coluna)];
    }

    int m_colunas;
    int m_contagem = 0;
    int m_celula = 0;
    size_t m_usado = TamanhoBloco; // of the last block: full before the first one
    std::vector<std::unique_ptr<char[]>> m_blocos;
    std::vector<std::unique_ptr<Registro[]>> m_registros;
    std::vector<std::unique_ptr<std::uint16_t[]>> m_fins;
};

// A stored "yyyy/mm/dd", blanks around it allowed, as a calendar day; none when it is not one.
std::optional<std::chrono::year_month_day> diaGuardado(std::string_view texto);

// The names of the sixteen columns of `agenda` the contact list shows, in its order; the first is the key.
using ColunasContato = std::array<const char *, 16>;
extern const ColunasContato CamposContato;
// Keeps a contact row whose listed columns read `valores`, in the order of CamposContato, the type and
// the birth date written as the contact list shows them.
void guardarContato(LinhasBrutas &linhas, qint64 chave, const std::array<std::string_view, 16> &valores);

// Steps `sql` over `agenda` (select *) and keeps its rows as guardarContato() does; `limite` rows at
// most (-1: all).
LinhasBrutas contatosBrutos(sqlite3 *db, const char *sql, const char *parametro = nullptr, int limite = -1);
// The contact statistics' first statement, and the text its window makes of the two counts.
inline constexpr char TotaisContatos[] = "SELECT count(*), count(CASE WHEN tipo = 'f' THEN 1 END) FROM agenda";
std::string textoTotais(qint64 contatos, qint64 fisicas);

// Steps `sql` over `compromisso` (select *) and keeps the five listed columns, the date as shown and
// the status counted from `hoje`.
LinhasBrutas compromissosBrutos(sqlite3 *db, const char *sql, const QDate &hoje, int limite = -1);

// The table of the list's text export written from raw rows as the program writes it from a list (the
// widths of the cells first, then each cell in Windows-1252, cut or padded to its column's width),
// streamed to `caminho`; the same work with no list behind it. Returns the bytes written.
qint64 txtBruto(const LinhasBrutas &linhas, const std::vector<std::string> &cabecalhos, const QString &caminho);

// Stops the run unless the list holds exactly the raw rows (all of them, or the first ones when
// `soInicio`), in the same order: a yardstick that shows other texts measures nothing.
void conferir(const char *figura, const ListaTabela *lista, const LinhasBrutas &bruto, bool soInicio = false);
