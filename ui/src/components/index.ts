// Shared leaf widgets of the page. They take everything as props and call
// nothing: no commands, no state hooks, no storage. Data texts (traces, runs,
// backend messages) are rendered as text only.
//
// Where they sit among the page's folders:
//   bridge/      transport to the native side; imported only by api/
//   api/         one typed call per command family
//   model/       pure rules and record shapes
//   samples/     built-in data
//   state/       hooks joining api/ and model/: every effect and poll
//   views/       one folder per screen, built from state/ hooks and these
//   components/  this folder
export { Banner, type BannerProps } from "./Banner";
export { Button, type ButtonProps } from "./Button";
export { Card, CardButton, type CardProps } from "./Card";
export { Chip, type ChipProps } from "./Chip";
export { Dialog, type DialogProps } from "./Dialog";
export { EmptyState, Spinner } from "./EmptyState";
export { JsonBlock, jsonText, type JsonBlockProps } from "./JsonBlock";
export { PageHeader, type PageHeaderProps } from "./PageHeader";
export { TabPanel, Tabs, type TabItem, type TabsProps } from "./Tabs";
export { toneClass, type ToneFamily, type ToneName } from "./tone";
export { VirtualList, type VirtualListHandle, type VirtualListProps } from "./VirtualList";
