#include "player/playback/play_errors.h"

namespace ovix::player {
namespace {

struct ErrorText {
  int code;
  const wchar_t* text;
};
constexpr ErrorText kErrorTexts[] = {
    {1, L"未知错误导致播放失败。"},
    {2, L"该文件不存在，请确保文件路径正确或是否已被删除。"},
    {3, L"无效的媒体文件格式。"},
    {4, L"打开媒体文件失败。"},
    {5, L"播放媒体文件失败。"},
    {6, L"该媒体文件内容已被保护，请确保许可证是否有效。"},
    {7, L"缺少播放该文件的所需解码器。"},
    {8, L"网络无法访问或该文件所在的服务器不可用。"},
    {9, L"创建播放组件失败。"},
    {10, L"渲染媒体文件失败。"},
    {11, L"系统找不到指定的模块，渲染媒体文件失败。"},
    {kNoMediaUrl, L"获取媒体地址失败，请确网络是否可用或输入的地址是否正确。"},
};

}  // namespace

const wchar_t* GetPlayErrorText(int code) {
  for (const auto& row : kErrorTexts) {
    if (row.code == code) return row.text;
  }
  return L"未知错误。";
}

}  // namespace ovix::player
