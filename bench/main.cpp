#include "medida.h"

#include <QApplication>

#include <cstdio>

// lumaro-bench contatos|estatisticas|compromissos|exportar|imprimir|relatorios|vcard|ical|enviar|servidor|escala [N]:
// seeds N rows and prints our figures against a plain program doing the same work through the raw
// sqlite3 C API (the lists' rows also painted in a plain view); enviar times the sending of N contacts
// to a throw-away server; servidor runs the contact figures on such a server against the raw libpq C
// API; escala runs what a person meets at any size on an agenda of N contacts seeded once and kept in
// the cache folder (escala-filho is its child process).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const QString figura = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A child of escala works on its parent's data folder, as it is.
    const bool filho = figura == QLatin1String("escala-filho");
    if (!filho)
        Medida::prepararAmbiente();
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Lumaro"));
    app.setApplicationName(QStringLiteral("Lumaro"));
    Medida::recusarMensagens();
    if (filho)
        return benchEscalaFilho(app.arguments().mid(2));

    const int n = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    if (figura == QLatin1String("contatos"))
        return benchContatos(n);
    if (figura == QLatin1String("estatisticas"))
        return benchEstatisticas(n);
    if (figura == QLatin1String("compromissos"))
        return benchCompromissos(n);
    if (figura == QLatin1String("exportar"))
        return benchExportar(n);
    if (figura == QLatin1String("imprimir"))
        return benchImprimir(n);
    if (figura == QLatin1String("relatorios"))
        return benchRelatorios(n);
    if (figura == QLatin1String("vcard"))
        return benchVcard(n);
    if (figura == QLatin1String("ical"))
        return benchIcal(n);
    if (figura == QLatin1String("enviar"))
        return benchEnviar(n);
    if (figura == QLatin1String("servidor"))
        return benchServidor(n);
    if (figura == QLatin1String("escala"))
        return benchEscala(n);
    std::fprintf(stderr, "uso: lumaro-bench contatos|estatisticas|compromissos|exportar|imprimir|relatorios|vcard|ical|enviar|servidor|escala [N]\n");
    return 2;
}
