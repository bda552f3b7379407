#pragma once

#include <QString>
#include <QWidget>

namespace wendrel::app {

// The place of the embedded browser. It keeps what it was asked to show; the page rendering comes
// with the browser itself.
class TWebBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit TWebBrowser(QWidget* parent = nullptr);

  void Navigate(const QString& url);
  void Refresh();
  void Stop();
  // The zoom of the page's body; 0 takes the zoom off.
  void SetZoom(double factor);

  const QString& LocationURL() const { return location_; }
  double Zoom() const { return zoom_; }

 signals:
  void StatusTextChange(const QString& text);

 private:
  QString location_;
  double zoom_ = 0;
};

}  // namespace wendrel::app
