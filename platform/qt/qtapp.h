// The one Qt application object of a process, made when first needed by GDI
// (fonts) or USER (windows). Qt code of the layer only.
#pragma once

class QGuiApplication;

QGuiApplication *qt_app();
