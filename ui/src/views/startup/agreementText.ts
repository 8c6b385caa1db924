// The end-user licence agreement shown before first use.

export interface AgreementBlock {
  heading: string;
  paragraphs?: readonly string[];
  bullets?: readonly string[];
}

export interface Agreement {
  title: string;
  lastUpdated: string;
  introduction: readonly string[];
  sections: readonly AgreementBlock[];
}

export const agreementText: Agreement = {
  title: "End User License Agreement (EULA)",
  lastUpdated: "December 1, 2026",
  introduction: [
    'This End User License Agreement is a legal agreement between you, either an individual or a single legal entity, and Halvren, the maker of Quorvel. It covers the Quorvel desktop program, its updates, its built-in sample data and the documentation that comes with it (together, the "Software").',
    "By installing, copying or otherwise using the Software you agree to be bound by this agreement. If you do not agree, do not install or use the Software.",
  ],
  sections: [
    {
      heading: "1. Grant of License",
      paragraphs: [
        "Subject to this agreement, you are granted a personal, non-exclusive, non-transferable, revocable license to install and use the Software on devices you own or control, for analysing traces of software agents.",
      ],
    },
    {
      heading: "2. Restrictions",
      paragraphs: ["You may not, and may not allow others to:"],
      bullets: [
        "sell, rent, lease, sublicense or distribute the Software as a stand-alone product;",
        "remove or alter any proprietary notice or label on the Software;",
        "use the Software to break the law or the rights of others.",
      ],
    },
    {
      heading: "2. Restrictions (continued)",
      paragraphs: [
        "Reverse engineering is permitted only to the extent that applicable law expressly allows it despite this restriction.",
      ],
    },
    {
      heading: "3. Your Data: Local Storage",
      paragraphs: [
        "Runs you import are stored in a database on your device. Sensitive columns are encrypted with a key kept in your local application-data folder.",
      ],
    },
    {
      heading: "3. Your Data: What Leaves Your Device",
      paragraphs: ["The Software contacts the maker's backend service for the following purposes only:"],
      bullets: [
        "checking for updates and in-app notifications;",
        "counting installations of a release, identified by a device identifier;",
        "diagnosis feedback that you choose to submit.",
      ],
    },
    {
      heading: "3. Your Data: Trace Content",
      paragraphs: [
        "Raw trace content, including step inputs and outputs, is never sent to the backend by the Software. Feedback carries a summary of the diagnosis and the shape of the run only.",
      ],
    },
    {
      heading: "3. Your Data: Your Responsibility",
      paragraphs: [
        "You are responsible for having the right to import and process the traces you use with the Software, including any personal data they contain.",
      ],
    },
    {
      heading: "4. Ownership",
      paragraphs: [
        "The Software is licensed, not sold. The maker and its licensors keep all rights, title and interest in the Software, except for the rights expressly granted to you.",
      ],
    },
    {
      heading: "5. Updates",
      paragraphs: [
        "The Software may offer updates. Some updates may be required to continue using the Software. Updates are governed by this agreement unless they come with their own terms.",
      ],
    },
    {
      heading: "6. Feedback",
      paragraphs: [
        "If you rate a diagnosis or send a review, you grant the maker the right to use that feedback to improve its products.",
      ],
      bullets: [
        "Reviews are used as testimonials only with your explicit consent.",
        "You choose whether a testimonial carries your first name or stays anonymous.",
      ],
    },
    {
      heading: "7. Third-Party Components",
      paragraphs: [
        "The Software includes components licensed by third parties under their own terms, which apply to those components.",
      ],
    },
    {
      heading: "8. Diagnosis Results",
      paragraphs: [
        "The diagnosis is produced by fixed heuristic rules. It names the most likely cause of a problem, not a proven one.",
      ],
    },
    {
      heading: "8. Diagnosis Results (continued)",
      paragraphs: ["You should not rely on a diagnosis alone for:"],
      bullets: [
        "decisions with legal, medical, financial or safety consequences;",
        "production changes that have not been reviewed by a person.",
      ],
    },
    {
      heading: "9. Privacy",
      paragraphs: [
        "The device identifier is derived from your machine and stored locally. It is sent only with the requests listed in section 3.",
      ],
      bullets: [
        "Deleting the local application-data folder removes the identifier and every stored run.",
        "A new identifier is derived the next time the Software starts.",
      ],
    },
    {
      heading: "10. Term and Termination",
      paragraphs: [
        "This agreement lasts until terminated. It ends automatically if you fail to comply with it. On termination you must stop using and delete the Software.",
      ],
    },
    {
      heading: "11. Disclaimer of Warranties",
      paragraphs: [
        'The Software is provided "as is" and "as available", without warranty of any kind, to the extent permitted by law.',
      ],
      bullets: [
        "no warranty of merchantability or fitness for a particular purpose;",
        "no warranty that the Software is free of errors or will run without interruption.",
      ],
    },
    {
      heading: "12. Limitation of Liability",
      paragraphs: [
        "To the extent permitted by law, the maker is not liable for indirect, incidental, special or consequential damages, or for lost data or profits, arising from the use of the Software.",
      ],
    },
    {
      heading: "13. Indemnity",
      paragraphs: [
        "You agree to indemnify the maker against claims arising from your use of the Software in breach of this agreement.",
      ],
    },
    {
      heading: "14. Export Compliance",
      paragraphs: ["You must comply with all export laws and regulations that apply to the Software."],
    },
    {
      heading: "15. Beta Features",
      paragraphs: [
        "Features marked as beta are provided for evaluation and may change or be withdrawn without notice.",
      ],
    },
    {
      heading: "16. Support",
      paragraphs: ["The maker has no obligation to provide support, maintenance or updates."],
    },
    {
      heading: "17. Changes to this Agreement",
      paragraphs: [
        "The maker may revise this agreement. A revised agreement is shown in the Software and applies once you accept it.",
      ],
    },
    {
      heading: "18. Governing Law",
      paragraphs: ["This agreement is governed by the laws of the place where the maker is established."],
    },
    {
      heading: "19. Severability",
      paragraphs: [
        "If a provision of this agreement is held unenforceable, the rest of the agreement stays in effect.",
      ],
    },
    {
      heading: "20. Waiver",
      paragraphs: ["A failure to enforce a provision is not a waiver of the right to enforce it later."],
    },
    {
      heading: "21. Assignment",
      paragraphs: [
        "You may not assign this agreement without the maker's written consent. The maker may assign it to a successor.",
      ],
    },
    {
      heading: "22. Entire Agreement",
      paragraphs: [
        "This agreement is the entire agreement between you and the maker about the Software and replaces any earlier understanding.",
      ],
      bullets: ["Headings are for convenience only.", '"Including" means "including without limitation".'],
    },
    {
      heading: "23. Acknowledgement",
      paragraphs: ["By using the Software you confirm that:"],
      bullets: [
        "you have read and understood this agreement;",
        "you have the authority to accept it, for yourself or for the entity you represent.",
      ],
    },
    {
      heading: "24. Contact",
      paragraphs: ["Questions about this agreement can be sent to the maker through the contact page of its website."],
      bullets: ["Please include the version of the Software you use."],
    },
  ],
};
