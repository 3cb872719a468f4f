/*
 * Converts appointments to and from iCalendar text through libical. Writing serialises an empty
 * calendar, with the zone's definition when there is one, and slips each event in before its
 * closing line; reading parses the text, walks the events of each calendar and turns each into a
 * `Compromisso`. Both ways share the private X property, through which a free-text time survives
 * as part of an all-day event. The tree from the parser stays owned by the reading function, and
 * the helpers only borrow pointers into it.
 */
#include "icalendario.h"

#include "textos.h"

#include <QDateTime>
#include <QSaveFile>
#include <QHash>
#include <QSet>

#include <libical/ical.h>

#include <memory>

namespace {

// Owners of what libical hands out.
struct LiberarComponente
{
    // Frees the properties and subcomponents attached to it as well, so only the top of a tree is
    // held by an owner.
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Componente = std::unique_ptr<icalcomponent, LiberarComponente>;
struct LiberarIterador
{
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};
using Iterador = std::unique_ptr<icalrecur_iterator, LiberarIterador>;
struct LiberarTexto
{
    // The libical functions ending in `_r` return a buffer the caller must release this way.
    void operator()(char *t) const { icalmemory_free_buffer(t); }
};
using TextoIcal = std::unique_ptr<char, LiberarTexto>;

// A time the agenda keeps as free text but is not a time of day ("à tarde") travels here.
constexpr const char *PropriedadeHora = "X-LUMARO-HORA";
// Occurrences walked at most to find a recurring event's next one.
constexpr int MaximoOcorrencias = 100000;

const QString FormatoData = QStringLiteral("yyyy/MM/dd");

// The digits of `texto` from `inicio` to `fim`, or -1.
int numero(QStringView texto, qsizetype inicio, qsizetype fim)
{
    int valor = 0;
    for (qsizetype i = inicio; i < fim; ++i) {
        const char16_t c = texto[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        valor = valor * 10 + (c - u'0');
    }
    // An empty range is -1 too. Callers pass at most two digits, so the value cannot overflow, and
    // hand a -1 straight to `QTime`, which it makes invalid.
    return inicio < fim ? valor : -1;
}

// "H:mm", "H:mm:ss", "Hhmm" or "Hh", blanks around it allowed; invalid for any other text. Read by
// hand: a list of 100 000 appointments is written at the speed of its file.
QTime lerHora(const QString &hora)
{
    const QStringView t = QStringView(hora).trimmed();
    // Index of the first character that is no digit: 1 in "9h30", so the hour is "9" and the rest
    // "30". Digits alone, as in "930", are refused because no separator follows.
    qsizetype separador = 0;
    while (separador < t.size() && t[separador].isDigit())
        ++separador;
    if (separador < 1 || separador > 2 || separador == t.size())
        return {};
    const int h = numero(t, 0, separador);
    const QStringView resto = t.sliced(separador + 1);
    // "9h" is 9:00 and "9h30" is 9:30, while "9h5" is refused: minutes need two digits.
    if (t[separador] == u'h')
        return resto.isEmpty() ? QTime(h, 0) : resto.size() == 2 ? QTime(h, numero(resto, 0, 2)) : QTime();
    if (t[separador] != u':')
        return {};
    if (resto.size() == 2)
        return QTime(h, numero(resto, 0, 2));
    // For "14:05:30" the rest is "05:30", its second colon at index 2. Ranges are left to `QTime`,
    // which is invalid for 25:00.
    if (resto.size() == 5 && resto[2] == u':')
        return QTime(h, numero(resto, 0, 2), numero(resto, 3, 5));
    return {};
}

QString textoDe(const char *texto)
{
    // libical returns null for a property the event lacks.
    return texto ? QString::fromUtf8(texto) : QString();
}

void acrescentarTexto(icalcomponent *evento, icalproperty *(*nova)(const char *), const QString &texto)
{
    // An empty result adds no property. `nova` is the libical constructor of the property wanted,
    // and the event owns what it makes.
    const QString aparado = Textos::T(texto);
    if (!aparado.isEmpty())
        icalcomponent_add_property(evento, nova(aparado.toUtf8().constData()));
}

// The system zone's definition under its plain name; null when libical does not know the zone.
icalcomponent *definicaoDoFuso(icaltimezone *zona, const QByteArray &nome)
{
    icalcomponent *original = zona ? icaltimezone_get_component(zona) : nullptr;
    if (!original)
        return nullptr;
    // The original belongs to libical's zone table, so a copy is renamed. Its TZID must equal the
    // one written on each DTSTART, or a reader could not match the two.
    icalcomponent *copia = icalcomponent_new_clone(original);
    if (icalproperty *tzid = icalcomponent_get_first_property(copia, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(tzid, nome.constData());
    return copia;
}

icaltimetype tempoIcal(const QDate &data, const QTime &hora, bool soData)
{
    // The null date carries the `is_date` mark, which makes libical write a bare date. No zone is
    // set here: the caller adds the TZID.
    icaltimetype t = soData ? icaltime_null_date() : icaltime_null_time();
    t.year = data.year();
    t.month = data.month();
    t.day = data.day();
    if (!soData) {
        t.hour = hora.hour();
        t.minute = hora.minute();
        t.second = hora.second();
    }
    return t;
}

QDate dataDe(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day);
}

// An event's start as the agenda writes it: the date, and the time in `fuso` unless it is all-day.
void lerInicio(icaltimetype t, const QTimeZone &fuso, QDate &data, QString &hora)
{
    if (t.is_date) {
        data = dataDe(t);
        hora.clear();
        return;
    }
    if (t.zone) {
        // Goes through the instant, so the date may change as well: 01:00 UTC on the 10th is 22:00
        // on the 9th in a zone at UTC-3.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, t.zone), fuso);
        data = local.date();
        hora = local.time().toString(QStringLiteral("HH:mm"));
        return;
    }
    // Floating: the same wall-clock time wherever it is read.
    data = dataDe(t);
    hora = QTime(t.hour, t.minute).toString(QStringLiteral("HH:mm"));
}

// DTSTART with the zone its TZID names, when the file did not define it but libical knows the name.
icaltimetype inicioDe(icalcomponent *evento)
{
    icaltimetype t = icalcomponent_get_dtstart(evento);
    if (t.is_date || t.zone || icaltime_is_utc(t))
        return t;
    icalproperty *dtstart = icalcomponent_get_first_property(evento, ICAL_DTSTART_PROPERTY);
    icalparameter *tzid = dtstart ? icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER) : nullptr;
    // A name libical does not know leaves the zone null, and the time is then read as floating.
    if (const char *nome = tzid ? icalparameter_get_tzid(tzid) : nullptr)
        t.zone = icaltimezone_get_builtin_timezone(nome);
    return t;
}

// The first occurrence from `hoje`, or the last one when the rule ended before it.
icaltimetype proximaOcorrencia(const icalrecurrencetype &regra, const icaltimetype &inicio, const QDate &hoje,
                               const QTimeZone &fuso)
{
    Iterador iterador(icalrecur_iterator_new(regra, inicio));
    if (!iterador)
        return inicio;
    // A rule without a count may start from today at once; one with a count is walked from its start.
    if (regra.count == 0 && dataDe(inicio) < hoje) {
        // Starts one day before `hoje`, at the event's own time of day, because an occurrence's
        // date in its zone may differ from its date in `fuso`. The start is earlier than `hoje`
        // here, so this never goes back before the event's first day.
        icaltimetype desde = inicio;
        desde.year = hoje.year();
        desde.month = hoje.month();
        desde.day = hoje.day();
        desde = icaltime_add(desde, icaldurationtype_from_int(-24 * 3600));
        icalrecur_iterator_set_start(iterador.get(), desde);
    }
    icaltimetype ultima = inicio;
    // The limit bounds rules that repeat very often; when it is reached, the last occurrence
    // walked is returned.
    for (int i = 0; i < MaximoOcorrencias; ++i) {
        const icaltimetype t = icalrecur_iterator_next(iterador.get());
        if (icaltime_is_null_time(t))
            break;
        ultima = t;
        // The zone is put back before converting, so that the date compared with `hoje` is the one
        // in `fuso`.
        ultima.zone = inicio.zone;
        QDate data;
        QString hora;
        lerInicio(ultima, fuso, data, hora);
        // Only dates are compared: an occurrence earlier today still counts as the next one.
        if (data >= hoje)
            break;
    }
    return ultima;
}

// The calendars of a parsed file: the file itself, or each of several in it.
QList<icalcomponent *> calendarios(icalcomponent *raiz)
{
    // The pointers belong to `raiz` and are valid only while it lives. libical wraps several
    // top-level components in an XROOT.
    QList<icalcomponent *> lista;
    if (!raiz)
        return lista;
    if (icalcomponent_isa(raiz) == ICAL_VCALENDAR_COMPONENT)
        lista << raiz;
    else if (icalcomponent_isa(raiz) == ICAL_XROOT_COMPONENT)
        for (icalcomponent *c = icalcomponent_get_first_component(raiz, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(raiz, ICAL_VCALENDAR_COMPONENT))
            lista << c;
    return lista;
}

Compromisso lerEvento(icalcomponent *evento, const QDate &hoje, const QTimeZone &fuso, bool *semData)
{
    Compromisso c;
    icaltimetype inicio = inicioDe(evento);
    *semData = icaltime_is_null_time(inicio) || !icaltime_is_valid_time(inicio) || !dataDe(inicio).isValid();
    // The caller must check `semData` first: the appointment returned with it is blank.
    if (*semData)
        return c;
    c.titulo = textoDe(icalcomponent_get_summary(evento));
    c.local = textoDe(icalcomponent_get_location(evento));
    c.descricao = textoDe(icalcomponent_get_description(evento));
    c.uid = textoDe(icalcomponent_get_uid(evento));
    if (icalproperty *rrule = icalcomponent_get_first_property(evento, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype regra = icalproperty_get_rrule(rrule);
        // Must come before `lerInicio`, since date and time are taken from the chosen occurrence
        // and not from DTSTART.
        inicio = proximaOcorrencia(regra, inicio, hoje, fuso);
        const TextoIcal texto(icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype *>(&regra)));
        if (texto) {
            if (!c.descricao.isEmpty())
                c.descricao += u'\n';
            c.descricao += QStringLiteral("Repetição (iCalendar): RRULE:") + QString::fromUtf8(texto.get());
        }
    }
    QDate data;
    lerInicio(inicio, fuso, data, c.hora);
    c.data = data.toString(FormatoData);
    // Consulted only while the time is empty, so a real time of day wins over the private text,
    // and the first property with a text wins over later ones.
    for (icalproperty *p = icalcomponent_get_first_property(evento, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(evento, ICAL_X_PROPERTY))
        if (c.hora.isEmpty() && qstrcmp(icalproperty_get_x_name(p), PropriedadeHora) == 0)
            c.hora = textoDe(icalproperty_get_x(p));
    return c;
}

} // namespace

QByteArray escreverIcalendario(const QList<Compromisso> &compromissos, const QTimeZone &fuso)
{
    Componente calendario(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendario.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendario.get(), icalproperty_new_prodid("-//Lumaro//Agenda//PT-BR"));
    // An invalid zone has no name and hence no definition, which sends timed events down the UTC
    // branch below.
    const QByteArray nomeDoFuso = fuso.isValid() ? fuso.id() : QByteArray();
    icaltimezone *zona = nomeDoFuso.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(nomeDoFuso.constData());
    icalcomponent *definicao = definicaoDoFuso(zona, nomeDoFuso);
    // The calendar takes ownership. From here on `definicao` only tells whether events may refer
    // to the zone by name.
    if (definicao)
        icalcomponent_add_component(calendario.get(), definicao);
    const icaltimetype agora = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    // Each event is written on its own and freed, rather than one tree of them all: the file is the
    // calendar's opening, the events, and its end.
    const TextoIcal cabeca(icalcomponent_as_ical_string_r(calendario.get()));
    const QByteArrayView fim("END:VCALENDAR\r\n");
    QByteArray saida(cabeca.get());
    // Without the expected closing line there is no known place to insert events, so the result is
    // empty.
    if (!saida.endsWith(fim))
        return {};
    saida.chop(fim.size());

    for (const Compromisso &c : compromissos) {
        const QDate data = Textos::lerDataBanco(c.data);
        // An appointment with no readable date is left out, so the file may hold fewer events than
        // the list.
        if (!data.isValid())
            continue;
        const Componente dono(icalcomponent_new_vevent());
        icalcomponent *evento = dono.get();
        icalcomponent_add_property(evento, icalproperty_new_uid(c.uid.toUtf8().constData()));
        icalcomponent_add_property(evento, icalproperty_new_dtstamp(agora));
        const QTime hora = lerHora(c.hora);
        icalproperty *dtstart = nullptr;
        if (!hora.isValid()) {
            dtstart = icalproperty_new_dtstart(tempoIcal(data, {}, true));
            // The text that is no time of day is kept beside the bare date, for `lerEvento` to
            // restore.
            if (const QString texto = Textos::T(c.hora); !texto.isEmpty()) {
                icalproperty *livre = icalproperty_new_x(texto.toUtf8().constData());
                icalproperty_set_x_name(livre, PropriedadeHora);
                icalcomponent_add_property(evento, livre);
            }
        } else if (definicao) {
            // Wall-clock time plus zone name: 14:30 stays 143000, and the VTIMEZONE above gives
            // its offset.
            dtstart = icalproperty_new_dtstart(tempoIcal(data, hora, false));
            icalproperty_add_parameter(dtstart, icalparameter_new_tzid(nomeDoFuso.constData()));
        } else {
            // No definition to refer to, so the instant is written: 14:30 at UTC-3 becomes
            // 173000Z. With an invalid zone the time is taken as UTC already.
            const qint64 segundos = QDateTime(data, hora, fuso.isValid() ? fuso : QTimeZone::utc()).toSecsSinceEpoch();
            dtstart = icalproperty_new_dtstart(icaltime_from_timet_with_zone(time_t(segundos), 0,
                                                                             icaltimezone_get_utc_timezone()));
        }
        icalcomponent_add_property(evento, dtstart);
        if (c.anual) {
            icalrecurrencetype regra;
            // Marks every part of the rule as not set; the struct is uninitialised until then.
            // With only the frequency given, the rule has no end and takes its day from DTSTART.
            icalrecurrencetype_clear(&regra);
            regra.freq = ICAL_YEARLY_RECURRENCE;
            icalcomponent_add_property(evento, icalproperty_new_rrule(regra));
        }
        acrescentarTexto(evento, icalproperty_new_summary, c.titulo);
        acrescentarTexto(evento, icalproperty_new_location, c.local);
        acrescentarTexto(evento, icalproperty_new_description, c.descricao);
        const TextoIcal texto(icalcomponent_as_ical_string_r(evento));
        saida += texto.get();
    }
    return saida.append(fim);
}

CalendarioLido lerIcalendario(const QByteArray &texto, const QDate &hoje, const QTimeZone &fuso)
{
    CalendarioLido lido;
    // Null when nothing could be parsed, which gives an empty list and `valido` false. It must
    // outlive `lista`.
    const Componente raiz(icalparser_parse_string(texto.constData()));
    const QList<icalcomponent *> lista = calendarios(raiz.get());
    lido.valido = !lista.isEmpty();
    // Position in `lido.compromissos` by UID, shared by all calendars of the file, whereas
    // `series` is made anew for each.
    QHash<QString, qsizetype> porUid;
    for (icalcomponent *calendario : lista) {
        for (const icalcomponent_kind tipo : {ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT})
            lido.ignorados += icalcomponent_count_components(calendario, tipo);
        // The changed occurrences of a series go with it.
        QSet<QString> series;
        // A pass of its own, because a changed occurrence may stand before its series. One whose
        // series is not in this calendar is read as an event.
        for (icalcomponent *e = icalcomponent_get_first_component(calendario, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendario, ICAL_VEVENT_COMPONENT))
            if (!icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY))
                series.insert(textoDe(icalcomponent_get_uid(e)));
        // libical keeps the position of this walk inside `calendario`, so the body must not start
        // another walk over the same calendar's components.
        for (icalcomponent *e = icalcomponent_get_first_component(calendario, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendario, ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY)
                && series.contains(textoDe(icalcomponent_get_uid(e))))
                continue;
            bool semData = false;
            Compromisso c = lerEvento(e, hoje, fuso, &semData);
            if (semData) {
                ++lido.ignorados;
                continue;
            }
            if (!c.uid.isEmpty()) {
                if (const auto visto = porUid.constFind(c.uid); visto != porUid.cend()) {
                    // The later event replaces the earlier one in its place, so the order is that
                    // of first appearance. Events without a UID are never merged.
                    lido.compromissos[*visto] = std::move(c);
                    continue;
                }
                // The size before the append below is the index the event will get: 0 for the
                // first.
                porUid.insert(c.uid, lido.compromissos.size());
            }
            lido.compromissos << std::move(c);
        }
    }
    return lido;
}

bool gravarIcalendario(const QString &caminho, const QList<Compromisso> &compromissos, QString &erro)
{
    // `QSaveFile` replaces the target only in `commit`, so a failed open or write leaves a file
    // already there as it was.
    QSaveFile arquivo(caminho);
    if (arquivo.open(QIODevice::WriteOnly)
        && arquivo.write(escreverIcalendario(compromissos, QTimeZone::systemTimeZone())) >= 0 && arquivo.commit())
        return true;
    erro = arquivo.errorString();
    return false;
}
