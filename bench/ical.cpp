/*
 * Times the export of appointments to an iCalendar file and their import back, each against a bare
 * version built on sqlite3 and libical. One local database file serves both sides: the program's
 * own connection and a raw one that stays open for the whole run. Export has to run first, since
 * the file it leaves is what both imports read. Between import turns the table is emptied, and any
 * failure or wrong count checked here stops the process instead of giving a figure.
 */
#include "medida.h"
#include "semear.h"

#include "conexao.h"
#include "importacaoical.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <libical/ical.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

// Zone given to the program's export and import; exportarBruto() names the same one in its file.
const QTimeZone Fuso("America/Sao_Paulo");
// Fixed instead of read from the clock, so seeding and import get the same date on whatever day
// the bench runs.
const QDate Hoje(2026, 12, 31);

void executar(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// A NULL column comes back from sqlite3 as a null pointer, and "" takes its place so that sscanf
// and libical get a valid string. The text belongs to the statement and lasts only until its next
// step or finalize.
const char *textoDe(sqlite3_stmt *st, int i)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return t ? t : "";
}

// The limit of exporting: the same rows read through the sqlite3 C API and written through libical,
// with the same properties and the zone's definition, and none of the agenda's texts trimmed.
void exportarBruto(sqlite3 *db, const QString &caminho)
{
    icalcomponent *calendario = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendario, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendario, icalproperty_new_prodid("-//Bruto//PT"));
    icaltimezone *zona = icaltimezone_get_builtin_timezone("America/Sao_Paulo");
    // The built-in zone's component belongs to libical, and the calendar frees what is added to
    // it, so a clone is added.
    icalcomponent *definicao = icalcomponent_new_clone(icaltimezone_get_component(zona));
    // The definition must carry the same TZID text as the DTSTART parameters below, because a
    // reader matches the two by that text.
    icalproperty_set_tzid(icalcomponent_get_first_property(definicao, ICAL_TZID_PROPERTY), "America/Sao_Paulo");
    icalcomponent_add_component(calendario, definicao);
    // Taken once, so all the events share one DTSTAMP and the clock is not read for each row.
    const icaltimetype agora = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select Data, hora, Titulo, local, descricao, uid from compromisso order by Data, codigo", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The zeros stand when a text does not match: an empty hora leaves 0 and 0, which is
        // midnight. "2026/03/09" gives 2026, 3 and 9, as %d reads the leading zero as decimal.
        int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0;
        std::sscanf(textoDe(st, 0), "%d/%d/%d", &ano, &mes, &dia);
        std::sscanf(textoDe(st, 1), "%d:%d", &hora, &minuto);
        // No zone is set in the time itself, so it is written as local time without a final Z; the
        // TZID parameter added below says which zone it is in.
        icaltimetype inicio = icaltime_null_time();
        inicio.year = ano;
        inicio.month = mes;
        inicio.day = dia;
        inicio.hour = hora;
        inicio.minute = minuto;
        icalcomponent *evento = icalcomponent_new_vevent();
        // libical copies the text, so the pointer from textoDe() need not outlive this row.
        icalcomponent_add_property(evento, icalproperty_new_uid(textoDe(st, 5)));
        icalcomponent_add_property(evento, icalproperty_new_dtstamp(agora));
        icalproperty *dtstart = icalproperty_new_dtstart(inicio);
        icalproperty_add_parameter(dtstart, icalparameter_new_tzid("America/Sao_Paulo"));
        icalcomponent_add_property(evento, dtstart);
        icalcomponent_add_property(evento, icalproperty_new_summary(textoDe(st, 2)));
        icalcomponent_add_property(evento, icalproperty_new_location(textoDe(st, 3)));
        icalcomponent_add_property(evento, icalproperty_new_description(textoDe(st, 4)));
        // The calendar owns the event from here on, and the single icalcomponent_free() at the end
        // releases them all.
        icalcomponent_add_component(calendario, evento);
    }
    sqlite3_finalize(st);
    // The whole calendar becomes one string in memory before anything is written. The _r form
    // hands the buffer to the caller, hence icalmemory_free_buffer() below.
    char *texto = icalcomponent_as_ical_string_r(calendario);
    std::FILE *f = std::fopen(caminho.toLocal8Bit().constData(), "wb");
    std::fwrite(texto, 1, std::strlen(texto), f);
    std::fclose(f);
    icalmemory_free_buffer(texto);
    icalcomponent_free(calendario);
}

// The limit of importing: the file parsed by libical, each event's texts and start taken, and the rows
// stored through one prepared statement in one transaction.
void importarBruto(sqlite3 *db, const QString &caminho, int n)
{
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    const QByteArray texto = f.readAll();
    icalcomponent *calendario = icalparser_parse_string(texto.constData());
    // One transaction means one commit for all the rows; IMMEDIATE takes the write lock here, not
    // at the first insert.
    executar(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO compromisso (Data, hora, Titulo, local, descricao, uid) VALUES (?,?,?,?,?,?)",
                       -1, &st, nullptr);
    int quantos = 0;
    // Walking by kind passes over the VTIMEZONE component. libical keeps the position inside the
    // calendar itself, so the body must not start another walk over it.
    for (icalcomponent *e = icalcomponent_get_first_component(calendario, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendario, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype inicio = icalcomponent_get_dtstart(e);
        char data[16];
        char hora[8];
        // Zero padding makes the order of the texts the order of the dates, which "order by Data"
        // relies on: "2026/03/09" sorts before "2026/12/31".
        std::snprintf(data, sizeof data, "%04d/%02d/%02d", inicio.year, inicio.month, inicio.day);
        std::snprintf(hora, sizeof hora, "%02d:%02d", inicio.hour, inicio.minute);
        // Same order as the columns of the INSERT, since the binding goes by position.
        const char *valores[] = {data,
                                 hora,
                                 icalcomponent_get_summary(e),
                                 icalcomponent_get_location(e),
                                 icalcomponent_get_description(e),
                                 icalcomponent_get_uid(e)};
        // Parameters count from 1, hence i + 1. A property the event lacks is stored as empty
        // text, not NULL. SQLITE_TRANSIENT makes SQLite copy each text, as data and hora are
        // rewritten for the next event.
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_text(st, i + 1, valores[i] ? valores[i] : "", -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("raw insert: %s", sqlite3_errmsg(db));
        // Makes the statement ready to run again; the old bindings stay, but all six are replaced
        // on the next turn.
        sqlite3_reset(st);
        ++quantos;
    }
    sqlite3_finalize(st);
    executar(db, "COMMIT");
    icalcomponent_free(calendario);
    if (quantos != n)
        qFatal("raw import: %d of %d events", quantos, n);
}

// Reads through the program's connection, so ConectarBanco() must come first. The order matches
// the raw export's select, so both sides write the appointments in the same sequence.
QList<qint64> codigos()
{
    QList<qint64> lista;
    Leitura consulta(Conexao(), QStringLiteral("select codigo from compromisso order by Data, codigo"));
    while (consulta.proxima())
        lista << consulta.inteiro(0);
    return lista;
}

} // namespace

int benchIcal(int n)
{
    semearCompromissos(n, Hoje.toString(QStringLiteral("yyyy/MM/dd")));
    sqlite3 *bruto = Medida::abrirBruto(Banco::caminhoLocal());
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/compromissos.ics");
    ConectarBanco();
    // The list on screen holds every appointment in date order.
    const QList<qint64> lista = codigos();
    // Ours is timed from reading the rows to the commit of the file. QSaveFile puts the file in
    // place only at commit(), and the last turn's file stays for the import.
    const Medida::Tempos exportar = Medida::emTurnos(
        {[&] {
            QList<Compromisso> compromissos;
            QString erro;
            QSaveFile f(arquivo);
            if (!lerCompromissos(lista, compromissos, erro) || !f.open(QIODevice::WriteOnly)
                || f.write(escreverIcalendario(compromissos, Fuso)) < 0 || !f.commit() || compromissos.size() != n)
                qFatal("export: %s", qPrintable(erro));
        }},
        {[&] { exportarBruto(bruto, pasta.path() + QStringLiteral("/bruto.ics")); }});
    Medida::imprimir(QStringLiteral("ical_exportar"), exportar.nosso, exportar.cru);

    // Both sides store into an empty table.
    auto esvaziar = [&] {
        // All untimed: the program's connection is closed while the raw one deletes, then opened
        // again, so our import starts with an open connection.
        Banco::fechar();
        executar(bruto, "DELETE FROM compromisso");
        ConectarBanco();
    };
    const Medida::Tempos importar = Medida::emTurnos(
        {[&] {
             QFile f(arquivo);
             f.open(QIODevice::ReadOnly);
             const ResultadoIcalendario r = importarIcalendario(f.readAll(), Hoje, Fuso);
             if (r.importados != n)
                 qFatal("imported %d of %d appointments: %s", r.importados, n, qPrintable(r.erro));
         },
         esvaziar},
        {[&] { importarBruto(bruto, arquivo, n); }, [&] {
             // Here the program's connection stays closed during the raw import; esvaziar opens it
             // again before our next turn.
             Banco::fechar();
             executar(bruto, "DELETE FROM compromisso");
         }},
        3);
    Medida::imprimir(QStringLiteral("ical_importar"), importar.nosso, importar.cru);
    std::printf("ical_arquivo  mb=%.0f\n", double(QFile(arquivo).size()) / (1024 * 1024));
    sqlite3_close(bruto);
    return 0;
}
