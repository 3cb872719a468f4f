/*
 * Turns the rows of a database read into the cells of the contact and appointment lists. The
 * reader functions look up the column positions once and return a lambda to be run for each row,
 * which lerTodas does for a whole read. Position alone ties a cell to its title, so a lambda must
 * add its cells in the order and number of the matching column list.
 */
#include "linhas.h"

#include "banco.h"
#include "textos.h"

#include <array>
#include <charconv>
#include <cstring>

// Adds exactly one cell in either case, so the cells after it keep their place. Text that is not a
// valid date is shown as stored, and the invalid date returned tells the caller so.
QDate celulaData(LinhasLista &linhas, QUtf8StringView banco)
{
    const QDate data = Textos::lerDataBanco(banco);
    if (!data.isValid()) {
        linhas.celula(banco);
        return data;
    }
    // Written by hand: a format string per row costs more than reading the row. A stored date has a
    // four-digit year.
    int ano = 0, mes = 0, dia = 0;
    data.getDate(&ano, &mes, &dia);
    // Day 5, month 3, year 2024 becomes "05/03/2024": 2024 / 1000 is 2, 2024 / 100 % 10 is 0, then
    // 2 and 4. No terminating zero is written, so the length goes along.
    const char texto[10] = {char('0' + dia / 10),    char('0' + dia % 10),       '/',
                            char('0' + mes / 10),    char('0' + mes % 10),       '/',
                            char('0' + ano / 1000),  char('0' + ano / 100 % 10), char('0' + ano / 10 % 10),
                            char('0' + ano % 10)};
    linhas.celula(QUtf8StringView(texto, 10));
    return data;
}

QList<Coluna> colunasContato()
{
    return {
        {QStringLiteral("ID"), 50, 0},
        {QStringLiteral("Nome do contato"), 220, 0},
        {QStringLiteral("Grupo do contato"), 130, 0},
        {QStringLiteral("Tipo de contato"), 110, 0},
        {QStringLiteral("CPF/CNPJ"), 140, 0},
        {QStringLiteral("Nascimento"), 90, 0},
        {QStringLiteral("País"), 90, 0},
        {QStringLiteral("Estado"), 90, 0},
        {QStringLiteral("Cidade"), 120, 0},
        {QStringLiteral("Bairro"), 120, 0},
        {QStringLiteral("Endereço"), 200, 0},
        {QStringLiteral("CEP"), 80, 0},
        {QStringLiteral("Telefone"), 100, 0},
        {QStringLiteral("Celular/Nextel"), 100, 0},
        {QStringLiteral("E-mail"), 180, 0},
        {QStringLiteral("Site"), 160, 0},
    };
}

namespace {
const QUtf8StringView PessoaFisicaUtf8 = u8"Pessoa Física";
const QUtf8StringView PessoaJuridicaUtf8 = u8"Pessoa Jurídica";
} // namespace

namespace {

LinhasLista lerTodas(Leitura &consulta, int colunas, const LerLinha &lerLinha)
{
    LinhasLista linhas(colunas);
    // The loop ends at the last row and on a failure alike, so falhou() must be asked afterwards.
    while (consulta.proxima())
        lerLinha(consulta, linhas);
    // Part of a list would pass for the whole of it.
    return consulta.falhou() ? LinhasLista(colunas) : std::move(linhas);
}

} // namespace

LerLinha leitorContato(const Leitura &consulta, QStringView tipoFixo)
{
    // This order is the order of the cells. The lambda below treats positions 3 and 5 specially,
    // so moving a name means changing those tests too.
    static const std::array<QStringView, 16> campos = {
        u"código", u"nome",   u"grupo",    u"tipo", u"cpf", u"nascimento", u"pais",  u"estado",
        u"cidade", u"bairro", u"endereco", u"tel",  u"tel2", u"cel",       u"email", u"site"};
    std::array<int, 16> indices;
    for (size_t i = 0; i < campos.size(); ++i)
        indices[i] = consulta.coluna(campos[i]);

    // The fixed type is converted once and owned by the lambda, so the caller's view need not
    // outlive this call.
    return [indices, fixo = tipoFixo.toUtf8()](const Leitura &consulta, LinhasLista &linhas) {
        linhas.novaLinha(consulta.inteiro(indices[0]));
        for (size_t i = 0; i < indices.size(); ++i) {
            const QUtf8StringView valor = consulta.texto(indices[i]);
            if (i == 3 && !fixo.isEmpty()) {
                linhas.celula(QUtf8StringView(fixo));
            } else if (i == 3) {
                // Without a fixed type, exactly "f" gives Pessoa Física; any other value, empty
                // included, gives Pessoa Jurídica.
                linhas.celula(valor == u8"f" ? PessoaFisicaUtf8 : PessoaJuridicaUtf8);
            } else if (i == 5) {
                celulaData(linhas, valor);
            } else {
                linhas.celula(valor);
            }
        }
    };
}

LinhasLista linhasContato(Leitura &consulta, QStringView tipoFixo)
{
    return lerTodas(consulta, 16, leitorContato(consulta, tipoFixo));
}

QList<Coluna> colunasCompromisso()
{
    return {
        {QStringLiteral("Data"), 90, 0},
        {QStringLiteral("Hora"), 70, 0},
        {QStringLiteral("Título do compromisso"), 280, 0},
        {QStringLiteral("Local do compromisso"), 200, 0},
        {QStringLiteral("Estatus"), 90, 0},
    };
}

namespace {

// "N dias" in `saida`; returns its length, 0 when either date is missing.
qsizetype escreverEstatus(char (&saida)[32], const QDate &data, const QDate &hoje)
{
    if (!data.isValid() || !hoje.isValid())
        return 0;
    // Five days ahead gives "5 dias" and length 6, the same day "0 dias", two days past "-2 dias".
    // A 64-bit number takes at most 20 characters, so with the 5 of the suffix it fits the 32
    // bytes.
    char *fim = std::to_chars(saida, saida + 20, hoje.daysTo(data)).ptr;
    std::memcpy(fim, " dias", 5);
    return fim + 5 - saida;
}

} // namespace

QString textoEstatus(const QDate &data, const QDate &hoje)
{
    char texto[32];
    return QString::fromLatin1(texto, escreverEstatus(texto, data, hoje));
}

LerLinha leitorCompromisso(const Leitura &consulta, const QDate &hoje)
{
    return [codigo = consulta.coluna(u"codigo"), data = consulta.coluna(u"Data"), hora = consulta.coluna(u"hora"),
            titulo = consulta.coluna(u"Titulo"), local = consulta.coluna(u"local"),
            hoje](const Leitura &consulta, LinhasLista &linhas) {
        linhas.novaLinha(consulta.inteiro(codigo));
        // The date of the first cell also feeds the last one: when it is invalid, the status cell
        // is still added, but empty.
        const QDate dia = celulaData(linhas, consulta.texto(data));
        linhas.celula(consulta.texto(hora));
        linhas.celula(consulta.texto(titulo));
        linhas.celula(consulta.texto(local));
        char estatus[32];
        linhas.celula(QUtf8StringView(estatus, escreverEstatus(estatus, dia, hoje)));
    };
}

LinhasLista linhasCompromisso(Leitura &consulta, const QDate &hoje)
{
    return lerTodas(consulta, 5, leitorCompromisso(consulta, hoje));
}
