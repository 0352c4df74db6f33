#pragma once

#include <QWidget>

class NativeChatModel;
class NativeSplitView;

// The preview window's content: the sidebar and detail columns over the preview's chat model, never
// the offline view. The model must outlive it.
class NativePreviewMainView final : public QWidget {
    Q_OBJECT

public:
    explicit NativePreviewMainView(NativeChatModel &model, QWidget *parent = nullptr);

    NativeSplitView *splitView() const { return m_split; }

private:
    NativeSplitView *m_split;
};
