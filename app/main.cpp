#include "frmprincipal.h"
#include "janelas.h"
#include "linhacomando.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Lumaro"));
    app.setApplicationName(QStringLiteral("Lumaro"));
    app.setApplicationVersion(QStringLiteral(LUMARO_VERSAO));
    app.setDesktopFileName(QStringLiteral("lumaro"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    // The standard buttons read "Sim" / "Não" and the dialogs speak Portuguese.
    QTranslator traducao;
    if (traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traducao);

    // argv as typed, less what Qt took: a file name need not be UTF-8.
    const LinhaDeComando linha = lerLinhaDeComando(QList<QByteArray>(argv, argv + argc));
    if (linha.acao != LinhaDeComando::Acao::Executar) {
        const bool falhou = linha.acao == LinhaDeComando::Acao::Erro;
        std::fputs(linha.texto.toLocal8Bit().constData(), falhou ? stderr : stdout);
        return falhou ? 1 : 0;
    }

    // Without a desktop theme (or with the bare fallback) the icons come from Adwaita.
    const QString tema = QIcon::themeName();
    if (tema.isEmpty() || tema == QLatin1String("hicolor")) {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    frmprincipal principal;
    app.setWindowIcon(QIcon(QStringLiteral(":/lumaro.svg")));
    Janelas::centralizar(&principal);
    principal.showMaximized();
    return app.exec();
}
